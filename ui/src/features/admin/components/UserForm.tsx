import { Button, Grid, Group, MultiSelect, Paper, Switch, TextInput, Textarea } from '@mantine/core';
import { useForm } from '@mantine/form';
import { useTranslation } from 'react-i18next';
import type { UserDetail } from '../api/get-user';
import { useUserLookups } from '../api/get-user-lookups';
import type { UserWrite } from '../api/save-user';

export interface UserFormValues {
  code: string;
  isActive: boolean;
  fullName: string;
  email: string;
  mobile: string;
  address: string;
  roles: string[];
  departments: string[];
  markets: string[];
  // ERP user names; their group comes from the look-up.
  nebimUsers: string[];
}

export function formValuesOf(user: UserDetail | null): UserFormValues {
  return {
    code: user?.code ?? '',
    isActive: user?.is_active ?? true,
    fullName: user?.full_name ?? '',
    email: user?.email ?? '',
    mobile: user?.mobile ?? '',
    address: user?.address ?? '',
    roles: user?.roles ?? [],
    departments: (user?.departments ?? []).map((d) => d.code),
    markets: (user?.piyasalar ?? []).map((p) => p.code),
    nebimUsers: (user?.nebim_users ?? []).map((n) => n.username),
  };
}

// The body the service saves: codes for the assignments (it ignores the
// titles), each ERP user with its group as the look-up gives it, or as the
// user had it when the look-up no longer lists it.
export function userWriteOf(values: UserFormValues, groups: ReadonlyMap<string, string>): UserWrite {
  return {
    code: values.code.trim(),
    is_active: values.isActive,
    full_name: values.fullName.trim(),
    email: values.email.trim(),
    mobile: values.mobile.trim(),
    address: values.address.trim(),
    roles: values.roles,
    departments: values.departments.map((code) => ({ code })),
    piyasalar: values.markets.map((code) => ({ code })),
    nebim_users: values.nebimUsers.map((username) => ({ username, user_group_code: groups.get(username) ?? '' })),
  };
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

interface UserFormProps {
  user: UserDetail | null;
  busy: boolean;
  canSave: boolean;
  // The service lets only an administrator give the administrator role.
  mayGiveAdmin: boolean;
  onSave: (body: UserWrite, values: UserFormValues) => void;
}

export const ADMIN_ROLE = 'admin';

// One user's header and assignments, saved together.
export function UserForm({ user, busy, canSave, mayGiveAdmin, onSave }: UserFormProps) {
  const { t } = useTranslation();
  const lookups = useUserLookups();
  const form = useForm<UserFormValues>({
    initialValues: formValuesOf(user),
    validate: {
      code: (v) => (v.trim() ? null : t('admin.user.codeRequired')),
      email: (v) => (!v.trim() || EMAIL.test(v.trim()) ? null : t('admin.user.emailInvalid')),
    },
  });
  const groups = new Map<string, string>([
    ...(user?.nebim_users ?? []).map((n) => [n.username, n.user_group_code] as const),
    ...(lookups.nebimUsers.data ?? []).map((n) => [n.value, n.user_group_code] as const),
  ]);
  // A stored code that the look-up no longer offers stays choosable, so
  // that a save does not drop it unseen.
  const options = (list: { value: string; label: string }[] | undefined, kept: string[]) => {
    const data = [...(list ?? [])];
    for (const code of kept) if (!data.some((o) => o.value === code)) data.push({ value: code, label: code });
    return data;
  };

  return (
    <form onSubmit={form.onSubmit((values) => onSave(userWriteOf(values, groups), values))} aria-label={t('admin.user.formLabel')}>
      <Paper withBorder p="sm" mb="sm">
        <Grid gutter="sm">
          <Grid.Col span={{ base: 12, md: 4 }}>
            <TextInput label={t('admin.user.code')} withAsterisk autoComplete="off" {...form.getInputProps('code')} />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 4 }}>
            <TextInput label={t('admin.user.fullName')} autoComplete="off" {...form.getInputProps('fullName')} />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 4 }}>
            <Switch mt={28} label={t('admin.user.isActive')} {...form.getInputProps('isActive', { type: 'checkbox' })} />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 4 }}>
            <TextInput label={t('admin.user.email')} type="email" autoComplete="off" {...form.getInputProps('email')} />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 4 }}>
            <TextInput label={t('admin.user.mobile')} type="tel" autoComplete="off" {...form.getInputProps('mobile')} />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 4 }}>
            <Textarea label={t('admin.user.address')} autosize minRows={1} maxRows={3} {...form.getInputProps('address')} />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 6 }}>
            <MultiSelect
              label={t('admin.user.roles')}
              searchable
              data={options(lookups.roles.data, form.values.roles).map((o) =>
                o.value === ADMIN_ROLE && !mayGiveAdmin ? { ...o, disabled: true, label: t('admin.user.adminRoleFenced', { role: o.label }) } : o,
              )}
              nothingFoundMessage={t('admin.nothingFound')}
              {...form.getInputProps('roles')}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 6 }}>
            <MultiSelect
              label={t('admin.user.departments')}
              searchable
              data={options(lookups.departments.data, form.values.departments)}
              nothingFoundMessage={t('admin.nothingFound')}
              {...form.getInputProps('departments')}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 6 }}>
            <MultiSelect
              label={t('admin.user.markets')}
              searchable
              data={options(lookups.markets.data, form.values.markets)}
              nothingFoundMessage={t('admin.nothingFound')}
              {...form.getInputProps('markets')}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 6 }}>
            <MultiSelect
              label={t('admin.user.nebimUsers')}
              searchable
              data={options(
                lookups.nebimUsers.data?.map((n) => ({ value: n.value, label: n.label })),
                form.values.nebimUsers,
              )}
              nothingFoundMessage={t('admin.nothingFound')}
              {...form.getInputProps('nebimUsers')}
            />
          </Grid.Col>
        </Grid>
        {canSave ? (
          <Group justify="flex-end" mt="sm">
            <Button type="submit" size="xs" loading={busy}>
              {t('admin.user.save')}
            </Button>
          </Group>
        ) : null}
      </Paper>
    </form>
  );
}
