import { useMutation } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { documentKinds, type StatementChoice } from '../statement-choice';

// The detailed statement (its rows and each invoice's lines) as a PDF,
// read through the client, which carries the bearer token.
export async function getStatementPdf(choice: StatementChoice): Promise<Blob> {
  const query = { accountcode: choice.account, startdate: choice.from, enddate: choice.to, parislemler: documentKinds(choice.kinds).kinds };
  const result = await api.GET('/api/export-pdf', { params: { query }, parseAs: 'blob' });
  return new Blob([unwrap(result) as Blob], { type: 'application/pdf' });
}

export function useStatementPdf() {
  return useMutation({ mutationFn: getStatementPdf });
}
