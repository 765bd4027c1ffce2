import { useMutation, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { orderKeys } from './get-orders';

// The service takes at most this many numbers in one call.
export const BULK_CLOSE_BATCH = 500;

export interface BulkCloseResult {
  asked: number;
  closed: number;
}

// Closes the orders in batches the service accepts, one after the other.
// An order another user closed or unpacked meanwhile is left open by the
// service and simply not counted; a failed batch stops the rest, and the
// error carries how many had closed before it.
export async function bulkClose(numbers: string[]): Promise<BulkCloseResult> {
  let closed = 0;
  for (let at = 0; at < numbers.length; at += BULK_CLOSE_BATCH) {
    const batch = numbers.slice(at, at + BULK_CLOSE_BATCH);
    try {
      closed += unwrap(await api.POST('/api/orders/bulk-close', { body: { order_numbers: batch } })).affected;
    } catch (error) {
      throw new BulkCloseError(error, closed);
    }
  }
  return { asked: numbers.length, closed };
}

export class BulkCloseError extends Error {
  readonly cause: unknown;
  readonly closedBefore: number;
  constructor(cause: unknown, closedBefore: number) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.name = 'BulkCloseError';
    this.cause = cause;
    this.closedBefore = closedBefore;
  }
}

export function useBulkClose() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: bulkClose,
    // Closed orders leave both lists, whatever part of the batches went through.
    onSettled: () => queryClient.invalidateQueries({ queryKey: orderKeys.all }),
  });
}
