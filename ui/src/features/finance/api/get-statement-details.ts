import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { StatementLine } from '../statement';
import { statementKeys } from './get-statement';

// The invoice lines of an account over a range, read once for the account
// and range: sent without kinds the route applies no kind condition, and
// the rows shown pick their own lines by document number, so choosing
// other kinds needs no second read.
export async function getStatementDetails(account: string, from: string, to: string, signal?: AbortSignal): Promise<StatementLine[] | null> {
  return unwrap(
    await api.GET('/api/statements/{id}/details', { params: { path: { id: account }, query: { startdate: from, enddate: to } }, signal }),
  );
}

export const getStatementDetailsQueryOptions = (account: string, from: string, to: string) =>
  queryOptions({
    queryKey: statementKeys.lines(account, from, to),
    queryFn: ({ signal }) => getStatementDetails(account, from, to, signal),
    staleTime: 5 * 60_000,
  });

export function useStatementDetails({ account, from, to }: { account: string; from: string; to: string }) {
  return useQuery(getStatementDetailsQueryOptions(account, from, to));
}
