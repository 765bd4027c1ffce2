import { Box, Loader, Table, Tabs, Text } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { ErrorAlert } from '@/components/ErrorAlert';
import { notifyError, notifySuccess } from '@/components/notify';
import { useClaims } from '@/lib/auth/use-session';
import { isAdministrator } from '@/lib/auth/claims';
import type { UserDetail } from '../api/get-user';
import { useUserEffective } from '../api/get-user-effective';
import { usePermissionCatalogue } from '../api/get-permission-catalogue';
import { useSaveUserOverrides, useUserOverrides } from '../api/user-overrides';
import { GrantsEditor } from './GrantsEditor';

const LEVEL_COLOR = { user: 'grape.9', role_department: 'blue.9', role: 'teal.9', none: 'gray.8' } as const;

// The two tab panels of a user's permissions: the overrides as a matrix,
// and what the chain decides on every pair, with the level that decided.
export function UserPermissions({ user }: { user: UserDetail }) {
  const { t } = useTranslation();
  const claims = useClaims();
  const catalogue = usePermissionCatalogue();
  const overrides = useUserOverrides(user.id);
  const effective = useUserEffective(user.id);
  const save = useSaveUserOverrides();
  // The service keeps an administrator's overrides for administrators.
  const fenced = (user.roles ?? []).includes('admin') && !(claims && isAdministrator(claims));

  return (
    <>
      <Tabs.Panel value="overrides">
        {catalogue.isError || overrides.isError ? <ErrorAlert error={catalogue.error ?? overrides.error} /> : null}
        {catalogue.data && overrides.data ? (
          <GrantsEditor
            key={overrides.dataUpdatedAt}
            label={t('admin.user.overridesTab')}
            catalogue={catalogue.data}
            stored={overrides.data}
            mode="override"
            readOnlyReason={fenced ? t('admin.user.adminFence') : null}
            saving={save.isPending}
            onSave={(list) =>
              save.mutate(
                { userId: user.id, overrides: list },
                {
                  onSuccess: () => notifySuccess(t, t('admin.matrix.saved')),
                  onError: (error) => notifyError(t, t('admin.matrix.saveFailed'), error),
                },
              )
            }
          />
        ) : (
          <Loader size="sm" aria-label={t('common.loading')} />
        )}
      </Tabs.Panel>
      <Tabs.Panel value="effective">
        {effective.isError ? <ErrorAlert error={effective.error} /> : null}
        {effective.data ? (
          <Box tabIndex={0} role="region" aria-label={t('admin.user.effectiveTab')} style={{ overflowX: 'auto' }}>
            <Text size="xs" c="gray.7" mb={4}>
              {t('admin.effective.intro')}
            </Text>
            <Table striped verticalSpacing={2} style={{ whiteSpace: 'nowrap' }} maw={640}>
              <Table.Thead>
                <Table.Tr>
                  <Table.Th>{t('admin.matrix.module')}</Table.Th>
                  <Table.Th>{t('admin.effective.action')}</Table.Th>
                  <Table.Th>{t('admin.effective.decision')}</Table.Th>
                  <Table.Th>{t('admin.effective.level')}</Table.Th>
                </Table.Tr>
              </Table.Thead>
              <Table.Tbody>
                {effective.data.map((p) => (
                  <Table.Tr key={`${p.module}|${p.action}`} data-pair={`${p.module}|${p.action}`}>
                    <Table.Td>{p.module}</Table.Td>
                    <Table.Td>{p.action}</Table.Td>
                    <Table.Td>
                      <Text span size="xs" fw={600} c={p.allowed ? 'teal.9' : 'red.9'}>
                        {p.allowed ? t('admin.matrix.allow') : t('admin.matrix.deny')}
                      </Text>
                    </Table.Td>
                    <Table.Td>
                      <Text span size="xs" c={LEVEL_COLOR[p.level]}>
                        {t(`admin.effective.levels.${p.level}`)}
                      </Text>
                    </Table.Td>
                  </Table.Tr>
                ))}
              </Table.Tbody>
            </Table>
          </Box>
        ) : (
          <Loader size="sm" aria-label={t('common.loading')} />
        )}
      </Tabs.Panel>
    </>
  );
}
