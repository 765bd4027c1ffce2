import { useMutation } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type OrderWrite = components['schemas']['OrderWrite'];
export type InvalidVariant = components['schemas']['InvalidVariant'];

// Every line naming no variant of the catalogue; an empty list is a
// valid order.
export async function validateOrder(body: OrderWrite): Promise<InvalidVariant[]> {
  return unwrap(await api.POST('/api/order/validate', { body })).invalid;
}

export function useValidateOrder() {
  return useMutation({ mutationFn: validateOrder });
}
