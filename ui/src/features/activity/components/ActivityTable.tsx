import { Box, Table, Text, UnstyledButton } from '@mantine/core';
import type { KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { ActivityLogRow } from '../api/get-activity-logs';
import { formatTimestamp } from '../timestamps';
import { Outcome, useActivityLabels } from './labels';
import { useFillHeight } from '@/components/use-fill-height';

const COLUMNS = 10;

// Up and down move between the rows' buttons, as in a list.
function moveFocus(e: KeyboardEvent<HTMLButtonElement>) {
  if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
  const row = e.currentTarget.closest('tr');
  const next = e.key === 'ArrowDown' ? row?.nextElementSibling : row?.previousElementSibling;
  const button = next?.querySelector<HTMLButtonElement>('button[data-open]');
  if (button) {
    e.preventDefault();
    button.focus();
  }
}

interface ActivityTableProps {
  label: string;
  rows: ActivityLogRow[];
  empty: string;
  onOpen: (index: number) => void;
}

// One line per entry, what was done by whom to what first; the time opens
// the entry with every field.
export function ActivityTable({ label, rows, empty, onOpen }: ActivityTableProps) {
  const { t, i18n } = useTranslation();
  const labels = useActivityLabels();
  const { ref, height } = useFillHeight();
  const dash = t('admin.activity.details.none');
  const cut = (width: number) => ({ maw: width, style: { overflow: 'hidden', textOverflow: 'ellipsis' } });

  return (
    <Box ref={ref} tabIndex={0} role="region" aria-label={label} style={{ overflow: 'auto', maxHeight: height }}>
      <Table
        striped
        highlightOnHover
        stickyHeader
       
       
       
       
        style={{ whiteSpace: 'nowrap' }}
      >
        <Table.Thead>
          <Table.Tr>
            <Table.Th>{t('admin.activity.columns.time')}</Table.Th>
            <Table.Th>{t('admin.activity.columns.user')}</Table.Th>
            <Table.Th>{t('admin.activity.columns.type')}</Table.Th>
            <Table.Th>{t('admin.activity.columns.target')}</Table.Th>
            <Table.Th>{t('admin.activity.columns.result')}</Table.Th>
            <Table.Th ta="right">{t('admin.activity.columns.status')}</Table.Th>
            <Table.Th ta="right">{t('admin.activity.columns.duration')}</Table.Th>
            <Table.Th>{t('admin.activity.columns.role')}</Table.Th>
            <Table.Th>{t('admin.activity.columns.description')}</Table.Th>
            <Table.Th>{t('admin.activity.columns.ip')}</Table.Th>
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {rows.map((r, index) => {
            const time = formatTimestamp(r.created_at, i18n.language);
            return (
              <Table.Tr key={`${r.created_at}|${index}`} data-created={r.created_at} onClick={() => onOpen(index)} style={{ cursor: 'pointer' }}>
                <Table.Td ff="monospace">
                  <UnstyledButton
                    data-open
                    fz="xs"
                    ff="monospace"
                    c="blue.9"
                    className="activity-open"
                    aria-label={t('admin.activity.openDetails', { time })}
                    aria-haspopup="dialog"
                    onClick={(e) => {
                      e.stopPropagation();
                      onOpen(index);
                    }}
                    onKeyDown={moveFocus}
                  >
                    {time}
                  </UnstyledButton>
                </Table.Td>
                <Table.Td>{r.username || dash}</Table.Td>
                <Table.Td {...cut(260)} title={r.action_type}>
                  {labels.type(r.action_type) || dash}
                </Table.Td>
                <Table.Td {...cut(300)} ff="monospace" title={r.action_target}>
                  {r.action_target || dash}
                </Table.Td>
                <Table.Td>
                  <Outcome success={r.is_success} />
                </Table.Td>
                <Table.Td ta="right" ff="monospace">
                  {r.http_status ?? ''}
                </Table.Td>
                <Table.Td ta="right" ff="monospace">
                  {r.duration_ms ?? ''}
                </Table.Td>
                <Table.Td>{r.role_code}</Table.Td>
                <Table.Td {...cut(320)} title={r.description}>
                  {r.description}
                </Table.Td>
                <Table.Td ff="monospace">{r.ip_address}</Table.Td>
              </Table.Tr>
            );
          })}
          {rows.length === 0 ? (
            <Table.Tr>
              <Table.Td colSpan={COLUMNS}>
                <Text size="xs" c="gray.7" py="xs">
                  {empty}
                </Text>
              </Table.Td>
            </Table.Tr>
          ) : null}
        </Table.Tbody>
      </Table>
    </Box>
  );
}
