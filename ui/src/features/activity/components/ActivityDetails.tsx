import { Button, Code, Drawer, Group, Stack, Table, Text, Title } from '@mantine/core';
import { useId, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { ActivityLogRow } from '../api/get-activity-logs';
import { prettyJson } from '../pretty-json';
import { formatTimestamp } from '../timestamps';
import { Outcome, useActivityLabels } from './labels';

interface ActivityDetailsProps {
  entry: ActivityLogRow | null;
  // The neighbours on this page, newest first; null at either end.
  onNewer: (() => void) | null;
  onOlder: (() => void) | null;
  onClose: () => void;
}

function Fields({ title, rows, note }: { title: string; rows: [string, ReactNode][]; note?: string }) {
  return (
    <Stack gap={4}>
      <Title order={3} size="h5">
        {title}
      </Title>
      {note ? (
        <Text size="xs" c="gray.7">
          {note}
        </Text>
      ) : null}
      <Table layout="fixed">
        <Table.Tbody>
          {rows.map(([label, value]) => (
            <Table.Tr key={label}>
              <Table.Th scope="row" w={170} fw={600} style={{ verticalAlign: 'top' }}>
                {label}
              </Table.Th>
              <Table.Td style={{ overflowWrap: 'anywhere' }}>{value}</Table.Td>
            </Table.Tr>
          ))}
        </Table.Tbody>
      </Table>
    </Stack>
  );
}

// A long image scrolls in its own box, which takes the focus so that the
// keys scroll it too.
function Json({ label, text }: { label: string; text: string }) {
  const id = useId();
  return (
    <Stack gap={2}>
      <Text size="xs" fw={600} id={id}>
        {label}
      </Text>
      <Code block fz="xs" tabIndex={0} role="region" aria-labelledby={id} style={{ maxHeight: 240, overflow: 'auto', whiteSpace: 'pre' }}>
        {prettyJson(text)}
      </Code>
    </Stack>
  );
}

// Every field of one entry, what was changed right after what was done.
// The role, the e-mail and the account state are joined in from the user's
// record as it is now.
export function ActivityDetails({ entry, onNewer, onOlder, onClose }: ActivityDetailsProps) {
  const { t, i18n } = useTranslation();
  const labels = useActivityLabels();
  const d = (key: string, options?: Record<string, unknown>) => t(`admin.activity.details.${key}`, options ?? {});
  const none = d('none');
  const text = (value: string | undefined) => (value ? value : none);
  const code = (value: string | undefined) => (value ? <Text span ff="monospace" fz="xs">{value}</Text> : none);
  const time = (value: string | undefined) => (value ? formatTimestamp(value, i18n.language, { millis: true }) : none);
  const id = (value: number) => (value > 0 ? String(value) : none);

  return (
    <Drawer
      opened={entry !== null}
      onClose={onClose}
      position="right"
      size={560}
      title={<Text fw={700}>{d('title')}</Text>}
      closeButtonProps={{ 'aria-label': t('common.close') }}
    >
      {entry ? (
        <Stack gap="sm" data-testid="activity-details">
          <Group gap="xs" justify="space-between">
            <Text size="sm" fw={600}>
              {labels.type(entry.action_type)} · {formatTimestamp(entry.created_at, i18n.language)}
            </Text>
            <Group gap={4}>
              <Button size="compact-xs" variant="default" onClick={onNewer ?? undefined} disabled={!onNewer}>
                {d('newer')}
              </Button>
              <Button size="compact-xs" variant="default" onClick={onOlder ?? undefined} disabled={!onOlder}>
                {d('older')}
              </Button>
            </Group>
          </Group>
          <Fields
            title={d('action')}
            rows={[
              [d('createdAt'), time(entry.created_at)],
              [d('category'), entry.action_category ? `${labels.category(entry.action_category)} (${entry.action_category})` : none],
              [d('type'), entry.action_type ? `${labels.type(entry.action_type)} (${entry.action_type})` : none],
              [d('target'), code(entry.action_target)],
              [d('description'), text(entry.description)],
              [d('result'), <Outcome key="result" success={entry.is_success} />],
              [d('error'), text(entry.error_message)],
              [d('targetUser'), text(entry.target_username)],
              [d('targetUserNo'), id(entry.target_dfusr_id)],
            ]}
          />
          {entry.change_before || entry.change_after ? (
            <Stack gap={4}>
              <Title order={3} size="h5">
                {d('change')}
              </Title>
              {entry.change_before ? <Json label={d('before')} text={entry.change_before} /> : null}
              {entry.change_after ? <Json label={d('after')} text={entry.change_after} /> : null}
            </Stack>
          ) : null}
          <Fields
            title={d('request')}
            rows={[
              [d('status'), entry.http_status === undefined ? none : String(entry.http_status)],
              [d('startedAt'), time(entry.request_started_at)],
              [d('finishedAt'), time(entry.request_finished_at)],
              [d('duration'), entry.duration_ms === undefined ? none : d('durationMs', { ms: entry.duration_ms })],
              [d('ip'), code(entry.ip_address)],
              [d('userAgent'), text(entry.user_agent)],
              [d('session'), code(entry.session_id)],
            ]}
          />
          <Fields
            title={d('actor')}
            note={d('actorNote')}
            rows={[
              [d('username'), text(entry.username)],
              [d('userNo'), id(entry.dfusr_id)],
              [d('userUuid'), code(entry.user_id)],
              [d('role'), text(entry.role_code)],
              [d('email'), text(entry.email)],
              [d('active'), entry.is_active ? d('activeYes') : d('activeNo')],
            ]}
          />
        </Stack>
      ) : null}
    </Drawer>
  );
}
