import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { StatementChoice } from '../statement-choice';
import type { StatementRow } from '../statement';

export const statementKeys = {
  all: ['finance', 'statements'] as const,
  rows: (choice: StatementChoice) => ['finance', 'statements', 'rows', choice] as const,
  lines: (account: string, from: string, to: string) => ['finance', 'statements', 'lines', { account, from, to }] as const,
};

// The statement rows of one account: an opening-balance row per currency,
// then the range's entries of the chosen kinds with their running balance.
// No rows at all is null.
export async function getStatement(choice: StatementChoice, signal?: AbortSignal): Promise<StatementRow[] | null> {
  const query = { accountcode: choice.account, startdate: choice.from, enddate: choice.to, parislemler: choice.kinds };
  return unwrap(await api.GET('/api/statements', { params: { query }, signal }));
}

export const getStatementQueryOptions = (choice: StatementChoice) =>
  queryOptions({ queryKey: statementKeys.rows(choice), queryFn: ({ signal }) => getStatement(choice, signal) });

export function useStatement(choice: StatementChoice) {
  return useQuery(getStatementQueryOptions(choice));
}
