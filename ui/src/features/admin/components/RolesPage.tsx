import { Button, Group, Loader, MultiSelect, Paper, Select, Stack, Table, Tabs, Text } from '@mantine/core';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useSearchParams } from 'react-router';
import { ErrorAlert } from '@/components/ErrorAlert';
import { Note } from '@/components/Note';
import { PageHeader } from '@/components/PageHeader';
import { notifyError, notifySuccess } from '@/components/notify';
import { isAdministrator } from '@/lib/auth/claims';
import { useClaims } from '@/lib/auth/use-session';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { usePermissionCatalogue, type PermissionCatalogue } from '../api/get-permission-catalogue';
import { useDepartments, useMarkets, useRoles } from '../api/get-roles';
import { useRoleList, useSaveRoleList, type RoleList } from '../api/role-lists';
import { useRoleDepartmentGrants, useRoleGrants, useSaveRoleGrants } from '../api/role-permissions';
import { GrantsEditor } from './GrantsEditor';
import { RoleMembers } from './RoleMembers';

const TABS = ['grants', 'department', 'lists', 'members', 'overview'] as const;
type Tab = (typeof TABS)[number];

interface Role {
  id: number;
  code: string;
  title: string;
}

// The administrator role is recognised as the service does: by its id or
// its code.
const isAdminRole = (role: Role) => role.id === 3 || role.code.trim().toLowerCase() === 'admin';

// A role's grants, its grants within each department, its departments and
// markets, and an overview of the role-in-department grants. The role and
// the tab are part of the address.
export function RolesPage() {
  const { t } = useTranslation();
  const [params, setParams] = useSearchParams();
  const roles = useRoles();
  const catalogue = usePermissionCatalogue();
  const claims = useClaims();
  useFirstRowMark('roles', roles.data !== undefined && catalogue.data !== undefined);

  const roleId = Number(params.get('role')) || (roles.data?.[0]?.id ?? null);
  const tab: Tab = (TABS as readonly string[]).includes(params.get('tab') ?? '') ? (params.get('tab') as Tab) : 'grants';
  const role = roles.data?.find((r) => r.id === roleId) ?? null;
  const go = (next: { role?: number | null; tab?: Tab }) => {
    const q = new URLSearchParams(params);
    if (next.role != null) q.set('role', String(next.role));
    if (next.tab) q.set('tab', next.tab);
    setParams(q, { replace: true });
  };
  const fence = role && isAdminRole(role) && !isAdministrator(claims) ? t('admin.roles.adminFence') : null;

  return (
    <>
      <PageHeader title={t('admin.roles.title')} />
      {roles.isError ? <ErrorAlert error={roles.error} /> : null}
      {catalogue.isError ? <ErrorAlert error={catalogue.error} /> : null}
      {roles.isPending || catalogue.isPending ? <Loader size="sm" aria-label={t('common.loading')} /> : null}
      {roles.data && catalogue.data ? (
        <>
          <Select
            size="xs"
            w={320}
            mb="sm"
            label={t('admin.roles.role')}
            data={roles.data.map((r) => ({ value: String(r.id), label: `${r.title || r.code} (${r.code})` }))}
            value={roleId === null ? null : String(roleId)}
            onChange={(v) => v && go({ role: Number(v) })}
            allowDeselect={false}
            searchable
          />
          {role ? (
            <Tabs value={tab} onChange={(v) => v && go({ tab: v as Tab })} keepMounted={false}>
              <Tabs.List mb="xs">
                <Tabs.Tab value="grants">{t('admin.roles.tabs.grants')}</Tabs.Tab>
                <Tabs.Tab value="department">{t('admin.roles.tabs.department')}</Tabs.Tab>
                <Tabs.Tab value="lists">{t('admin.roles.tabs.lists')}</Tabs.Tab>
                {/* Replacing a user's roles is the administrator's route. */}
                {isAdministrator(claims) ? <Tabs.Tab value="members">{t('admin.roles.tabs.members')}</Tabs.Tab> : null}
                <Tabs.Tab value="overview">{t('admin.roles.tabs.overview')}</Tabs.Tab>
              </Tabs.List>
              <Tabs.Panel value="grants">
                <RoleGrants key={role.id} role={role} catalogue={catalogue.data} fence={fence} />
              </Tabs.Panel>
              <Tabs.Panel value="department">
                <RoleDepartmentGrants key={role.id} role={role} catalogue={catalogue.data} fence={fence} />
              </Tabs.Panel>
              <Tabs.Panel value="lists">
                <Note>{t('admin.roles.listsNote')}</Note>
                <Group align="flex-start" grow>
                  <RoleListEditor key={`${role.id}-d`} role={role} list="departments" />
                  <RoleListEditor key={`${role.id}-p`} role={role} list="piyasalar" />
                </Group>
              </Tabs.Panel>
              {isAdministrator(claims) ? (
                <Tabs.Panel value="members">
                  <RoleMembers role={{ code: role.code, title: role.title || role.code }} />
                </Tabs.Panel>
              ) : null}
              <Tabs.Panel value="overview">
                <Overview catalogue={catalogue.data} />
              </Tabs.Panel>
            </Tabs>
          ) : null}
        </>
      ) : null}
    </>
  );
}

function useSaveGrants(roleId: number, dept: string | null) {
  const { t } = useTranslation();
  const save = useSaveRoleGrants();
  return {
    saving: save.isPending,
    onSave: (changes: { module: string; action: string; allowed: boolean }[]) =>
      save.mutate(
        { roleId, dept, changes },
        {
          onSuccess: () => notifySuccess(t, t('admin.matrix.saved')),
          onError: (error) => notifyError(t, t('admin.matrix.saveFailed'), error),
        },
      ),
  };
}

function RoleGrants({ role, catalogue, fence }: { role: Role; catalogue: PermissionCatalogue; fence: string | null }) {
  const { t } = useTranslation();
  const grants = useRoleGrants(role.id);
  const save = useSaveGrants(role.id, null);
  if (grants.isError) return <ErrorAlert error={grants.error} />;
  if (!grants.data) return <Loader size="sm" aria-label={t('common.loading')} />;
  return (
    <GrantsEditor
      key={grants.dataUpdatedAt}
      label={t('admin.roles.tabs.grants')}
      catalogue={catalogue}
      stored={grants.data}
      mode="grant"
      readOnlyReason={fence}
      {...save}
    />
  );
}

function RoleDepartmentGrants({ role, catalogue, fence }: { role: Role; catalogue: PermissionCatalogue; fence: string | null }) {
  const { t } = useTranslation();
  const departments = useDepartments();
  const [dept, setDept] = useState<string | null>(null);
  const grants = useRoleDepartmentGrants(role.id, dept);
  const save = useSaveGrants(role.id, dept);
  return (
    <>
      <Select
        size="xs"
        w={320}
        mb="xs"
        label={t('admin.roles.department')}
        placeholder={t('admin.roles.departmentPlaceholder')}
        data={(departments.data ?? []).map((d) => ({ value: d.code, label: `${d.title} (${d.code})` }))}
        value={dept}
        onChange={setDept}
        searchable
      />
      {departments.isError ? <ErrorAlert error={departments.error} /> : null}
      {grants.isError ? <ErrorAlert error={grants.error} /> : null}
      {dept && grants.data ? (
        <GrantsEditor
          key={`${dept}-${grants.dataUpdatedAt}`}
          label={t('admin.roles.tabs.department')}
          catalogue={catalogue}
          stored={grants.data}
          mode="grant"
          readOnlyReason={fence}
          {...save}
        />
      ) : null}
    </>
  );
}

function RoleListEditor({ role, list }: { role: Role; list: RoleList }) {
  const { t } = useTranslation();
  const stored = useRoleList(role.id, list);
  const departments = useDepartments();
  const markets = useMarkets();
  const save = useSaveRoleList();
  const [value, setValue] = useState<string[] | null>(null);
  const options =
    list === 'departments'
      ? (departments.data ?? []).map((d) => ({ value: d.code, label: `${d.title} (${d.code})` }))
      : (markets.data ?? []).map((m) => ({ value: m.code, label: `${m.title} (${m.code})` }));
  const current = value ?? stored.data ?? [];
  // A stored code no list offers stays visible, so that saving does not
  // drop it unseen.
  for (const code of current) if (!options.some((o) => o.value === code)) options.push({ value: code, label: code });
  const label = list === 'departments' ? t('admin.roles.departments') : t('admin.roles.markets');
  const changed = value !== null && stored.data !== undefined && (value.length !== stored.data.length || value.some((c) => !stored.data!.includes(c)));
  return (
    <Paper withBorder p="sm">
      <Stack gap="xs">
        {stored.isError ? <ErrorAlert error={stored.error} /> : null}
        <MultiSelect size="xs" label={label} data={options} value={current} onChange={setValue} searchable disabled={!stored.data} />
        <Text size="xs" c="gray.7">
          {t('admin.roles.listRule')}
        </Text>
        <Group justify="flex-end">
          <Button
            size="xs"
            disabled={!changed}
            loading={save.isPending}
            onClick={() =>
              save.mutate(
                { roleId: role.id, list, codes: current },
                {
                  onSuccess: () => {
                    setValue(null);
                    notifySuccess(t, t('admin.roles.listSaved', { list: label }));
                  },
                  onError: (error) => notifyError(t, t('admin.roles.listFailed', { list: label }), error),
                },
              )
            }
          >
            {t('admin.roles.saveList', { list: label })}
          </Button>
        </Group>
      </Stack>
    </Paper>
  );
}

// Per role and department with grants: how many pairs any grant allows,
// and which.
function Overview({ catalogue }: { catalogue: PermissionCatalogue }) {
  const { t } = useTranslation();
  if (catalogue.summaries.length === 0)
    return (
      <Text size="xs" c="gray.7">
        {t('admin.roles.overviewEmpty')}
      </Text>
    );
  return (
    <Table striped verticalSpacing={2}>
      <Table.Thead>
        <Table.Tr>
          <Table.Th>{t('admin.roles.role')}</Table.Th>
          <Table.Th>{t('admin.roles.department')}</Table.Th>
          <Table.Th>{t('admin.roles.allowedPairs')}</Table.Th>
        </Table.Tr>
      </Table.Thead>
      <Table.Tbody>
        {catalogue.summaries.map((s) => (
          <Table.Tr key={`${s.role_id}|${s.department_code}`}>
            <Table.Td>{s.role_title}</Table.Td>
            <Table.Td>
              {s.department_title} ({s.department_code})
            </Table.Td>
            <Table.Td style={{ whiteSpace: 'normal' }}>
              {Object.entries(s.module_flags)
                .filter(([, allowed]) => allowed)
                .map(([pair]) => pair.replace('|', ':'))
                .join(', ') || '—'}
            </Table.Td>
          </Table.Tr>
        ))}
      </Table.Tbody>
    </Table>
  );
}
