import { ActionIcon, Box, Group, Table, Text, Title } from '@mantine/core';
import { Fragment, useId } from 'react';
import { useTranslation } from 'react-i18next';
import { useFormatters } from '@/lib/i18n/format';
import type { CurrencySection, StatementLine, StatementRow } from '../statement';

// The app shell's header, which the sticky column headers stay below.
const SHELL_HEADER = 44;
const COLUMNS = 8;

interface StatementSectionProps {
  section: CurrencySection;
  lines: ReadonlyMap<string, StatementLine[]>;
  open: ReadonlySet<string>;
  toggle: (document: string) => void;
  // Today's rate against the lira, for the closing balance's equivalent.
  rate: number | null;
}

function kindKey(kind: string): string {
  return kind === '' ? 'none' : kind;
}

function InvoiceLines({ id, document, lines }: { id: string; document: string; lines: StatementLine[] }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const c = (key: string) => t(`finance.statement.lines.columns.${key}`);
  const caption = t('finance.statement.lines.caption', { document });
  return (
    // As wide as the row and no wider: a wide invoice scrolls sideways on
    // its own (and takes the focus for the arrow keys), the amounts of the
    // statement stay where they are.
    <div id={id} tabIndex={0} role="region" aria-label={caption} style={{ width: 0, minWidth: '100%', overflowX: 'auto' }}>
      <Table
       
        verticalSpacing={2}
       
       
        bg="gray.0"
        captionSide="top"
        data-document={document}
        style={{ whiteSpace: 'nowrap' }}
      >
        <Table.Caption ta="left" fz="xs" c="gray.8" mb={2}>
          {caption}
        </Table.Caption>
        <Table.Thead>
          <Table.Tr>
            <Table.Th>{c('group')}</Table.Th>
            <Table.Th>{c('subGroup')}</Table.Th>
            <Table.Th>{c('line')}</Table.Th>
            <Table.Th>{c('fit')}</Table.Th>
            <Table.Th>{c('content')}</Table.Th>
            <Table.Th>{c('item')}</Table.Th>
            <Table.Th>{c('color')}</Table.Th>
            <Table.Th ta="right">{c('quantity')}</Table.Th>
            <Table.Th ta="right">{c('price')}</Table.Th>
            <Table.Th ta="right">{c('amount')}</Table.Th>
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {lines.map((l) => (
            <Table.Tr key={`${l.urun_kodu}|${l.urun_rengi}|${l.belge_tarihi}`} data-item={l.urun_kodu}>
              <Table.Td>{l.urun_ana_grubu}</Table.Td>
              <Table.Td>{l.urun_alt_grubu}</Table.Td>
              <Table.Td>{l.yetiskin_garson}</Table.Td>
              <Table.Td>{l.fit}</Table.Td>
              <Table.Td>{l.icerik}</Table.Td>
              <Table.Td ff="monospace">{l.urun_kodu}</Table.Td>
              <Table.Td>{l.urun_rengi || '—'}</Table.Td>
              <Table.Td ta="right" ff="monospace">
                {format.integer(l.toplam_adet)}
              </Table.Td>
              <Table.Td ta="right" ff="monospace">
                {format.amount(l.toplam_fiyat)}
              </Table.Td>
              <Table.Td ta="right" ff="monospace">
                {format.amount(l.toplam_tutar)}
              </Table.Td>
            </Table.Tr>
          ))}
        </Table.Tbody>
        <Table.Tfoot>
          <Table.Tr fw={600}>
            <Table.Td colSpan={7}>{t('finance.statement.lines.total')}</Table.Td>
            <Table.Td ta="right" ff="monospace">
              {format.integer(lines.reduce((sum, l) => sum + l.toplam_adet, 0))}
            </Table.Td>
            <Table.Td />
            <Table.Td ta="right" ff="monospace">
              {format.amount(lines.reduce((sum, l) => sum + l.toplam_tutar, 0))}
            </Table.Td>
          </Table.Tr>
        </Table.Tfoot>
      </Table>
    </div>
  );
}

// One currency of a statement: its opening balance, its entries with the
// running balance the service computed, the period's debits and credits
// and the closing balance at the foot. An invoice's lines open under its
// row from the keyboard (the row's button, Enter or Space).
export function StatementSection({ section, lines, open, toggle, rate }: StatementSectionProps) {
  const { t } = useTranslation();
  const format = useFormatters();
  const id = useId();
  const c = (key: string) => t(`finance.statement.columns.${key}`);
  const money = (value: number) => (value === 0 ? '' : format.amount(value));
  const { opening, movements, currency } = section;

  const row = (r: StatementRow, index: number) => {
    const own = lines.get(r.belge_no);
    const expanded = own !== undefined && open.has(r.belge_no);
    const linesId = `${id}-lines-${index}`;
    return (
      <Fragment key={`${r.belge_no}|${index}`}>
        <Table.Tr data-document={r.belge_no} data-balance={r.bakiye}>
          <Table.Td>{format.date(r.belge_tarihi)}</Table.Td>
          <Table.Td>{format.date(r.vade_tarihi)}</Table.Td>
          <Table.Td ff="monospace" pl={2}>
            <Group gap={2} wrap="nowrap">
              {own ? (
                <ActionIcon
                  size={18}
                  variant="subtle"
                  color="gray.8"
                  aria-expanded={expanded}
                  aria-controls={expanded ? linesId : undefined}
                  aria-label={t(expanded ? 'finance.statement.lines.hide' : 'finance.statement.lines.show', { document: r.belge_no })}
                  onClick={() => toggle(r.belge_no)}
                >
                  <span aria-hidden>{expanded ? '▾' : '▸'}</span>
                </ActionIcon>
              ) : (
                <Box w={18} />
              )}
              {r.belge_no}
            </Group>
          </Table.Td>
          <Table.Td>{t(`finance.statement.kindShort.${kindKey(r.parislemler)}`, { defaultValue: r.parislemler })}</Table.Td>
          {/* The description wraps, so that the amounts stay in view in a narrow window. */}
          <Table.Td miw={150} style={{ whiteSpace: 'normal' }}>
            {r.aciklama}
          </Table.Td>
          <Table.Td ta="right" ff="monospace">
            {money(r.borc)}
          </Table.Td>
          <Table.Td ta="right" ff="monospace">
            {money(r.alacak)}
          </Table.Td>
          <Table.Td ta="right" ff="monospace" data-testid="balance">
            {format.amount(r.bakiye)}
          </Table.Td>
        </Table.Tr>
        {expanded ? (
          <Table.Tr>
            <Table.Td colSpan={COLUMNS} py={6}>
              <InvoiceLines id={linesId} document={r.belge_no} lines={own} />
            </Table.Td>
          </Table.Tr>
        ) : null}
      </Fragment>
    );
  };

  return (
    <section aria-labelledby={`${id}-title`} data-currency={currency}>
      <Group justify="space-between" align="baseline" mb={4} mt="sm">
        <Title order={2} size="h5" id={`${id}-title`}>
          {t('finance.statement.section', { currency })}
        </Title>
        <Text size="sm" data-testid="closing">
          {t('finance.statement.closing')}:{' '}
          <Text span fw={700} ff="monospace">
            {format.amount(section.closing, currency)}
          </Text>
          {rate !== null ? (
            <Text span size="xs" c="gray.7" ml={6}>
              ({t('finance.statement.closingLocal', { amount: format.amount(section.closing * rate) })})
            </Text>
          ) : null}
        </Text>
      </Group>
      <Table
       
       
        horizontalSpacing={6}
       
        highlightOnHover
        stickyHeader
        stickyHeaderOffset={SHELL_HEADER}
        style={{ whiteSpace: 'nowrap' }}
      >
        <Table.Thead>
          <Table.Tr>
            <Table.Th>{c('date')}</Table.Th>
            <Table.Th>{c('due')}</Table.Th>
            <Table.Th>{c('document')}</Table.Th>
            <Table.Th>{c('kind')}</Table.Th>
            <Table.Th>{c('description')}</Table.Th>
            <Table.Th ta="right">{c('debit')}</Table.Th>
            <Table.Th ta="right">{c('credit')}</Table.Th>
            <Table.Th ta="right">{c('balance')}</Table.Th>
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {opening ? (
            <Table.Tr bg="gray.1" fw={600} data-document={opening.belge_no} data-balance={opening.bakiye} data-testid="opening">
              <Table.Td>{format.date(opening.belge_tarihi)}</Table.Td>
              <Table.Td />
              <Table.Td />
              <Table.Td>{t('finance.statement.kindShort.opening')}</Table.Td>
              <Table.Td style={{ whiteSpace: 'normal' }}>{t('finance.statement.openingDescription')}</Table.Td>
              <Table.Td ta="right" ff="monospace">
                {money(opening.borc)}
              </Table.Td>
              <Table.Td ta="right" ff="monospace">
                {money(opening.alacak)}
              </Table.Td>
              <Table.Td ta="right" ff="monospace" data-testid="balance">
                {format.amount(opening.bakiye)}
              </Table.Td>
            </Table.Tr>
          ) : null}
          {movements.map(row)}
          {movements.length === 0 ? (
            <Table.Tr>
              <Table.Td colSpan={COLUMNS}>
                <Text size="xs" c="gray.7">
                  {t('finance.statement.noMovements')}
                </Text>
              </Table.Td>
            </Table.Tr>
          ) : null}
        </Table.Tbody>
        <Table.Tfoot>
          <Table.Tr fw={700} data-testid="total">
            <Table.Td colSpan={5}>{t('finance.statement.total')}</Table.Td>
            <Table.Td ta="right" ff="monospace" data-testid="debit">
              {format.amount(section.debit)}
            </Table.Td>
            <Table.Td ta="right" ff="monospace" data-testid="credit">
              {format.amount(section.credit)}
            </Table.Td>
            <Table.Td ta="right" ff="monospace" data-testid="closing-balance">
              {format.amount(section.closing)}
            </Table.Td>
          </Table.Tr>
        </Table.Tfoot>
      </Table>
      {section.openingDiffers ? (
        <Text size="xs" c="gray.8" mt={4} role="note">
          {t('finance.statement.openingDiffers')}
        </Text>
      ) : null}
    </section>
  );
}
