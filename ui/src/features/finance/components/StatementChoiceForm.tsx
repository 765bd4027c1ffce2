import { Button, Checkbox, Group, Loader, Paper, Select, Text } from '@mantine/core';
import { useId, useMemo, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { DateField } from '@/components/DateField';
import { foldedFilter } from '@/lib/search';
import { useAccounts } from '../api/get-accounts';
import { KINDS, QUICK_RANGES, checkChoice, hasProblems, quickRange, type ChoiceProblems, type StatementChoice } from '../statement-choice';

// The empty kind cannot be a checkbox's value of its own.
const NONE = 'none';
const boxOf = (kind: string) => (kind === '' ? NONE : kind);
const kindOf = (box: string) => (box === NONE ? '' : box);

interface StatementChoiceFormProps {
  initial: StatementChoice;
  // The problems of a choice that came with the address, shown at once.
  initialProblems: ChoiceProblems;
  today: string;
  onSubmit: (choice: StatementChoice) => void;
}

// Account, range and kinds, sent together: a statement is read when the
// user asks for it, never half-chosen. Enter in any field sends it.
export function StatementChoiceForm({ initial, initialProblems, today, onSubmit }: StatementChoiceFormProps) {
  const { t } = useTranslation();
  const accounts = useAccounts();
  const [choice, setChoice] = useState(initial);
  const [problems, setProblems] = useState(initialProblems);
  const quickId = useId();
  const set = (part: Partial<StatementChoice>) => {
    const next = { ...choice, ...part };
    setChoice(next);
    // A problem shown goes as soon as it is put right.
    if (hasProblems(problems)) setProblems(checkChoice(next));
  };

  const data = useMemo(() => {
    const options = (accounts.data ?? []).map((a) => ({ value: a.account_code, label: `${a.account_code} — ${a.account_name}` }));
    // An account from a shared link stays shown even when the list does not
    // have it (another market's account, which the service then refuses).
    if (choice.account && !options.some((o) => o.value === choice.account)) options.unshift({ value: choice.account, label: choice.account });
    return options;
  }, [accounts.data, choice.account]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = checkChoice(choice);
    setProblems(found);
    if (!hasProblems(found)) onSubmit(choice);
  };

  return (
    <Paper withBorder p="xs" mb="sm" component="form" aria-label={t('finance.statement.choice')} onSubmit={submit} noValidate>
      <Group gap="sm" align="flex-start" wrap="wrap">
        <Select
          size="xs"
          w={380}
          label={t('finance.statement.account')}
          placeholder={t('finance.statement.accountPlaceholder')}
          searchable
          selectFirstOptionOnChange
          filter={foldedFilter}
          limit={50}
          data={data}
          value={choice.account || null}
          onChange={(code) => set({ account: code ?? '' })}
          nothingFoundMessage={t('finance.statement.nothingFound')}
          error={problems.account ? t(problems.account) : accounts.isError ? t('finance.statement.accountsFailed') : undefined}
          rightSection={accounts.isFetching ? <Loader size={12} /> : undefined}
        />
        <DateField
          size="xs"
          w={130}
          label={t('finance.statement.from')}
          value={choice.from}
          onChange={(from) => set({ from })}
          error={problems.from ? t(problems.from) : undefined}
        />
        <DateField
          size="xs"
          w={130}
          label={t('finance.statement.to')}
          value={choice.to}
          onChange={(to) => set({ to })}
          error={problems.to ? t(problems.to) : undefined}
        />
        <div>
          <Text size="xs" fw={500} mb={3} id={quickId}>
            {t('finance.statement.quick')}
          </Text>
          <Group gap={4} role="group" aria-labelledby={quickId}>
            {QUICK_RANGES.map((range) => (
              <Button key={range} type="button" size="xs" variant="default" onClick={() => set(quickRange(range, today))}>
                {t(`finance.statement.ranges.${range}`)}
              </Button>
            ))}
          </Group>
        </div>
        <Button type="submit" size="xs" mt={19}>
          {t('finance.statement.show')}
        </Button>
      </Group>
      <Checkbox.Group
        mt="xs"
        size="xs"
        label={t('finance.statement.kindsLabel')}
        value={choice.kinds.map(boxOf)}
        onChange={(boxes) => set({ kinds: KINDS.filter((k) => boxes.map(kindOf).includes(k)) })}
        error={problems.kinds ? t(problems.kinds) : undefined}
      >
        <Group gap="md" mt={4}>
          {KINDS.map((kind) => (
            <Checkbox key={boxOf(kind)} size="xs" value={boxOf(kind)} label={t(`finance.statement.kinds.${boxOf(kind)}`)} />
          ))}
        </Group>
      </Checkbox.Group>
    </Paper>
  );
}
