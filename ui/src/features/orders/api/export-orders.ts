import { useMutation } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

// The workbook comes through the client, which carries the bearer token
// (a plain link would not), and is handed to the browser as a download.
export async function exportOrders(search: string): Promise<{ blob: Blob; filename: string }> {
  const result = await api.GET('/api/orders/export', {
    params: { query: search ? { search } : {} },
    parseAs: 'blob',
  });
  const blob = unwrap(result) as Blob;
  return { blob, filename: filenameOf(result.response.headers.get('Content-Disposition')) };
}

export function filenameOf(disposition: string | null): string {
  const match = disposition?.match(/filename="?([^";]+)"?/i);
  return match?.[1] ?? 'siparis_listesi.xlsx';
}

export function saveFile(blob: Blob, filename: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = filename;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

export function useExportOrders() {
  return useMutation({
    mutationFn: exportOrders,
    onSuccess: ({ blob, filename }) => saveFile(blob, filename),
  });
}
