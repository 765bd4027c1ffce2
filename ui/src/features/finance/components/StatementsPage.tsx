import { Alert, Button, Group, Loader, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useSearchParams } from 'react-router';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { notifyError } from '@/components/notify';
import { LOCAL_CURRENCY, useTodayCurrencies } from '@/lib/api/get-today-currency';
import { usePermissions } from '@/lib/auth/use-session';
import { useFormatters } from '@/lib/i18n/format';
import { openBlob } from '@/lib/open-blob';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { useAccounts } from '../api/get-accounts';
import { statementKeys, useStatement } from '../api/get-statement';
import { useStatementDetails } from '../api/get-statement-details';
import { useStatementPdf } from '../api/get-statement-pdf';
import { useStatementSummaryPdf } from '../api/get-statement-summary-pdf';
import { arrangeStatement, foreignCurrencies, linesByDocument, statementAccountCode, statementRefusal } from '../statement';
import { checkChoice, choiceFromSearch, documentKinds, hasProblems, hrefOfChoice, todayIso, type StatementChoice } from '../statement-choice';
import { StatementChoiceForm } from './StatementChoiceForm';
import { StatementSection } from './StatementSection';

const EXPORT_PERMISSION = { module: 'finance', action: 'export' } as const;

function StatementResult({ choice }: { choice: StatementChoice }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const statement = useStatement(choice);
  const lines = useStatementDetails({ account: statementAccountCode(choice.account), from: choice.from, to: choice.to });
  const accounts = useAccounts();
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set());
  const sections = useMemo(() => arrangeStatement(statement.data ?? null), [statement.data]);
  const byDocument = useMemo(() => linesByDocument(lines.data), [lines.data]);
  const rates = useTodayCurrencies(foreignCurrencies(sections, LOCAL_CURRENCY));
  useFirstRowMark('finance-statements', statement.data !== undefined || statement.isError);

  const toggle = (document: string) =>
    setOpen((was) => {
      const next = new Set(was);
      if (next.has(document)) next.delete(document);
      else next.add(document);
      return next;
    });

  const period = { from: format.date(choice.from), to: format.date(choice.to) };
  if (statement.isPending) return <Loader size="sm" aria-label={t('finance.statement.loading')} />;
  if (statement.isError) {
    const refusal = statementRefusal(statement.error);
    const message = refusal === 'account' ? t('finance.statement.accountRefused') : refusal === 'date' ? t('finance.statement.dateRefused') : undefined;
    return <ErrorAlert error={statement.error} title={t('finance.statement.failed')} message={message} />;
  }
  if (sections.length === 0) {
    return (
      <Alert color="gray" variant="light" role="status" styles={{ message: { color: 'var(--mantine-color-dark-7)' } }}>
        {t('finance.statement.empty', { code: choice.account, ...period })}
      </Alert>
    );
  }

  const name = statement.data?.[0]?.cari_isim || accounts.data?.find((a) => a.account_code === choice.account)?.account_name || '';
  const count = sections.reduce((sum, s) => sum + s.movements.length, 0);
  const rateOf = (code: string) => rates.find((r) => r.code === code)?.rate.data?.rate ?? null;
  return (
    <>
      <Group gap="md" align="baseline" wrap="wrap">
        <Text fw={700} size="sm" data-testid="statement-heading">
          {t('finance.statement.heading', { code: choice.account, name })}
        </Text>
        <Text size="sm" c="gray.8">
          {t('finance.statement.period', period)} · {t('finance.statement.movements', { count })}
        </Text>
        {rates.length > 0 ? (
          <Text size="xs" c="gray.8" data-testid="rates">
            {t('finance.statement.rates')}:{' '}
            {rates
              .map(({ code, rate }) =>
                rate.data
                  ? t('finance.statement.rate', { code, rate: format.rate(rate.data.rate), date: format.date(rate.data.date) })
                  : rate.isError
                    ? t('finance.statement.rateFailed', { code })
                    : code,
              )
              .join(' · ')}
          </Text>
        ) : null}
      </Group>
      {lines.isError ? (
        <Text size="xs" c="red.9" mt={4} role="alert">
          {t('finance.statement.linesFailed')}
        </Text>
      ) : null}
      {sections.map((section) => (
        <StatementSection
          key={section.currency}
          section={section}
          lines={byDocument}
          open={open}
          toggle={toggle}
          rate={section.currency === LOCAL_CURRENCY ? null : rateOf(section.currency)}
        />
      ))}
    </>
  );
}

// A customer account's statement for a range and the chosen transaction
// kinds. The choice shown is the one in the address: the form sends it
// there, and a link or a bookmark opens the same statement. Both PDF forms
// of it open through the signed-in client, for holders of finance:export.
export function StatementsPage() {
  const { t } = useTranslation();
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const { can } = usePermissions();
  const [today] = useState(todayIso);
  const search = params.toString();
  const asked = useMemo(() => choiceFromSearch(new URLSearchParams(search), today), [search, today]);
  const askedProblems = useMemo(() => (asked.account ? checkChoice(asked) : {}), [asked]);
  const shown = asked.account && !hasProblems(askedProblems) ? asked : null;
  const accounts = useAccounts();
  const pdf = useStatementPdf();
  const summaryPdf = useStatementSummaryPdf();
  const queryClient = useQueryClient();
  // Without a statement asked for, the page's data is the account picker.
  useFirstRowMark('finance-statements', shown === null && (accounts.data !== undefined || accounts.isError));

  const openPdf = async (read: (choice: StatementChoice) => Promise<Blob>) => {
    if (!shown) return;
    const target = window.open('', '_blank');
    try {
      openBlob(await read(shown), target);
    } catch (error) {
      target?.close();
      notifyError(t, t('finance.statement.pdfFailed'), error);
    }
  };

  const exporting = can(EXPORT_PERMISSION) && shown !== null;
  return (
    <>
      <PageHeader title={t('finance.statement.title')}>
        {exporting ? (
          <>
            <Button size="xs" variant="default" onClick={() => void openPdf(pdf.mutateAsync)} loading={pdf.isPending}>
              {t('finance.statement.pdf')}
            </Button>
            <Button size="xs" variant="default" onClick={() => void openPdf(summaryPdf.mutateAsync)} loading={summaryPdf.isPending}>
              {t('finance.statement.summaryPdf')}
            </Button>
          </>
        ) : null}
      </PageHeader>
      <StatementChoiceForm
        key={search}
        initial={asked}
        initialProblems={askedProblems}
        today={today}
        onSubmit={(choice) => {
          // Asked again for the statement shown: it is read again.
          if (shown && hrefOfChoice(choice) === hrefOfChoice(shown)) void queryClient.invalidateQueries({ queryKey: statementKeys.all });
          else void navigate(hrefOfChoice(choice));
        }}
      />
      {exporting && documentKinds(shown.kinds).withoutEmpty ? (
        <Text size="xs" c="gray.7" mb="xs">
          {t('finance.statement.pdfWithoutEmpty')}
        </Text>
      ) : null}
      {shown ? (
        <StatementResult key={hrefOfChoice(shown)} choice={shown} />
      ) : (
        <Text size="sm" c="gray.7">
          {t('finance.statement.pick')}
        </Text>
      )}
    </>
  );
}
