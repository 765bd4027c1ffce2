import { useMutation } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { documentKinds, type StatementChoice } from '../statement-choice';

// The statement's rows alone, one table per currency, as a PDF.
export async function getStatementSummaryPdf(choice: StatementChoice): Promise<Blob> {
  const query = { accountcode: choice.account, startdate: choice.from, enddate: choice.to, parislemler: documentKinds(choice.kinds).kinds };
  const result = await api.GET('/api/exportstamentheaderreport-pdf', { params: { query }, parseAs: 'blob' });
  return new Blob([unwrap(result) as Blob], { type: 'application/pdf' });
}

export function useStatementSummaryPdf() {
  return useMutation({ mutationFn: getStatementSummaryPdf });
}
