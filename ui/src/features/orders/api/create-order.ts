import { useMutation, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { orderKeys } from './get-orders';
import { unwrapWrite } from './order-refusal';
import type { OrderWrite } from './validate-order';

export async function createOrder(body: OrderWrite) {
  return unwrapWrite(await api.POST('/api/order/create', { body }));
}

export function useCreateOrder() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: createOrder,
    onSuccess: () => queryClient.invalidateQueries({ queryKey: orderKeys.all }),
  });
}
