import { useMutation, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { orderKeys } from './get-orders';
import { unwrapWrite } from './order-refusal';
import type { OrderWrite } from './validate-order';

// The order goes back whole: its stored lines with their identifiers (a
// line left out is deleted) and the new ones with client keys.
export async function updateOrder(body: OrderWrite) {
  return unwrapWrite(await api.POST('/api/order/update', { body }));
}

export function useUpdateOrder() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: updateOrder,
    onSuccess: () => queryClient.invalidateQueries({ queryKey: orderKeys.all }),
  });
}
