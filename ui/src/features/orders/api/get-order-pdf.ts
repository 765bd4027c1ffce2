import { useMutation } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

// The order form comes through the client, which carries the bearer token
// (a plain link would not), and opens in a new tab as a blob.
export async function getOrderPdf(id: string): Promise<Blob> {
  const result = await api.GET('/api/order/pdf/{id}', { params: { path: { id } }, parseAs: 'blob' });
  return new Blob([unwrap(result) as Blob], { type: 'application/pdf' });
}

export function useOrderPdf() {
  return useMutation({ mutationFn: getOrderPdf });
}
