import { Button, Group, Loader, Select, Table, Text } from '@mantine/core';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { ErrorAlert } from '@/components/ErrorAlert';
import { notifyError, notifySuccess } from '@/components/notify';
import { useUsers } from '../api/get-users';
import { useChangeUserRole } from '../api/set-user-roles';

interface Member {
  id: number;
  code: string;
  active: boolean;
}

// The users holding a role, and the administrator's way to add or remove
// one without opening each user.
export function RoleMembers({ role }: { role: { code: string; title: string } }) {
  const { t } = useTranslation();
  const users = useUsers('');
  const change = useChangeUserRole();
  const [adding, setAdding] = useState<string | null>(null);
  const [removing, setRemoving] = useState<Member | null>(null);
  if (users.isError) return <ErrorAlert error={users.error} />;
  if (!users.data) return <Loader size="sm" aria-label={t('common.loading')} />;

  // A user linked to two ERP accounts comes in two rows: one member each.
  const everyone = new Map<number, Member & { roles: string[] }>();
  for (const u of users.data) everyone.set(u.id, { id: u.id, code: u.code, active: u.is_active, roles: u.role_names.split(', ').filter(Boolean) });
  const members = [...everyone.values()].filter((u) => u.roles.includes(role.code));
  const others = [...everyone.values()].filter((u) => !u.roles.includes(role.code));
  const run = (userId: number, code: string, member: boolean) =>
    change.mutate(
      { userId, role: role.code, member },
      {
        onSuccess: () => {
          setAdding(null);
          setRemoving(null);
          notifySuccess(t, member ? t('admin.roles.memberAdded', { user: code, role: role.title }) : t('admin.roles.memberRemoved', { user: code, role: role.title }));
        },
        onError: (error) => {
          setRemoving(null);
          notifyError(t, t('admin.roles.memberFailed'), error);
        },
      },
    );

  return (
    <>
      <Group gap="xs" align="flex-end" mb="xs">
        <Select
          size="xs"
          w={320}
          label={t('admin.roles.addMember')}
          placeholder={t('admin.roles.addMemberPlaceholder')}
          data={others.map((u) => ({ value: String(u.id), label: u.code }))}
          value={adding}
          onChange={setAdding}
          searchable
          nothingFoundMessage={t('admin.nothingFound')}
        />
        <Button
          size="xs"
          disabled={adding === null}
          loading={change.isPending && adding !== null}
          onClick={() => adding && run(Number(adding), everyone.get(Number(adding))?.code ?? '', true)}
        >
          {t('admin.roles.add')}
        </Button>
      </Group>
      <Table striped verticalSpacing={2} maw={640}>
        <Table.Thead>
          <Table.Tr>
            <Table.Th>{t('admin.users.columns.code')}</Table.Th>
            <Table.Th>{t('admin.users.columns.state')}</Table.Th>
            <Table.Th>{t('admin.roles.otherRoles')}</Table.Th>
            <Table.Th>
              <span className="visually-hidden">{t('admin.roles.actions')}</span>
            </Table.Th>
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {members.map((u) => (
            <Table.Tr key={u.id} data-member={u.code}>
              <Table.Td>{u.code}</Table.Td>
              <Table.Td>{u.active ? t('admin.users.active') : t('admin.users.inactive')}</Table.Td>
              <Table.Td>{everyone.get(u.id)!.roles.filter((r) => r !== role.code).join(', ')}</Table.Td>
              <Table.Td>
                <Button size="compact-xs" variant="subtle" color="red" c="red.9" onClick={() => setRemoving(u)} aria-label={t('admin.roles.removeMember', { user: u.code })}>
                  {t('admin.roles.remove')}
                </Button>
              </Table.Td>
            </Table.Tr>
          ))}
          {members.length === 0 ? (
            <Table.Tr>
              <Table.Td colSpan={4}>
                <Text size="xs" c="gray.7">
                  {t('admin.roles.noMembers')}
                </Text>
              </Table.Td>
            </Table.Tr>
          ) : null}
        </Table.Tbody>
      </Table>
      <ConfirmDialog
        opened={removing !== null}
        title={t('admin.roles.removeTitle')}
        confirmLabel={t('admin.roles.remove')}
        danger
        busy={change.isPending}
        onConfirm={() => removing && run(removing.id, removing.code, false)}
        onCancel={() => setRemoving(null)}
      >
        <Text size="sm">{t('admin.roles.removeBody', { user: removing?.code, role: role.title })}</Text>
      </ConfirmDialog>
    </>
  );
}
