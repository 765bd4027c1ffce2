import { Anchor, Box, Button, Group, Loader, Table, Text } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { SearchField, useAddressSearch } from '@/components/SearchField';
import { paths } from '@/config/paths';
import { usePermissions } from '@/lib/auth/use-session';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { useUsers } from '../api/get-users';
import { ADMIN_PERMISSIONS } from '../permissions';

// Every user with roles, departments and markets; the search runs on the
// service and is part of the address.
export function UsersPage() {
  const { t } = useTranslation();
  const { typed, setTyped, search } = useAddressSearch();
  const users = useUsers(search);
  const { can } = usePermissions();
  useFirstRowMark('users', users.data !== undefined);
  const rows = users.data ?? [];
  return (
    <>
      <PageHeader title={t('admin.users.title')}>
        {can(ADMIN_PERMISSIONS.createUser) ? (
          <Button size="xs" component={Link} to={paths.admin.newUser.getHref()}>
            {t('admin.users.new')}
          </Button>
        ) : null}
      </PageHeader>
      <Group gap="sm" mb="xs" align="flex-end">
        <SearchField
          label={t('admin.users.search')}
          placeholder={t('admin.users.searchPlaceholder')}
          value={typed}
          onChange={setTyped}
          busy={users.isFetching}
        />
        {users.data ? (
          <Text size="xs" c="gray.7" role="status" data-testid="user-count">
            {t('admin.users.count', { count: rows.length })}
          </Text>
        ) : null}
      </Group>
      {users.isError ? <ErrorAlert error={users.error} /> : null}
      {users.isPending ? <Loader size="sm" aria-label={t('common.loading')} /> : null}
      {users.data ? (
        <Box tabIndex={0} role="region" aria-label={t('admin.users.title')} style={{ overflowX: 'auto' }}>
          <Table striped highlightOnHover style={{ whiteSpace: 'nowrap' }}>
            <Table.Thead>
              <Table.Tr>
                <Table.Th>{t('admin.users.columns.code')}</Table.Th>
                <Table.Th>{t('admin.users.columns.state')}</Table.Th>
                <Table.Th>{t('admin.users.columns.roles')}</Table.Th>
                <Table.Th>{t('admin.users.columns.departments')}</Table.Th>
                <Table.Th>{t('admin.users.columns.markets')}</Table.Th>
                <Table.Th>{t('admin.users.columns.erpUser')}</Table.Th>
              </Table.Tr>
            </Table.Thead>
            <Table.Tbody>
              {rows.map((u) => (
                <Table.Tr key={`${u.id}|${u.nebim_username ?? ''}`} data-user={u.code}>
                  <Table.Td>
                    {can(ADMIN_PERMISSIONS.editUser) ? (
                      <Anchor component={Link} to={paths.admin.user.getHref(u.id)} size="xs">
                        {u.code}
                      </Anchor>
                    ) : (
                      u.code
                    )}
                  </Table.Td>
                  <Table.Td>
                    <Text span size="xs" fw={u.is_active ? 400 : 600} c={u.is_active ? 'gray.8' : 'red.9'}>
                      {u.is_active ? t('admin.users.active') : t('admin.users.inactive')}
                    </Text>
                  </Table.Td>
                  <Table.Td>{u.role_names}</Table.Td>
                  <Table.Td>{u.department_names}</Table.Td>
                  <Table.Td>{u.piyasa_names}</Table.Td>
                  <Table.Td>{u.nebim_username ? `${u.nebim_username} (${u.user_group_code ?? ''})` : ''}</Table.Td>
                </Table.Tr>
              ))}
              {rows.length === 0 ? (
                <Table.Tr>
                  <Table.Td colSpan={6}>
                    <Text size="xs" c="gray.7" py="xs">
                      {t('admin.users.empty')}
                    </Text>
                  </Table.Td>
                </Table.Tr>
              ) : null}
            </Table.Tbody>
          </Table>
        </Box>
      ) : null}
    </>
  );
}
