import { Anchor, Button, PasswordInput, Tabs, Text } from '@mantine/core';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate } from 'react-router';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { ErrorAlert } from '@/components/ErrorAlert';
import { Note } from '@/components/Note';
import { PageHeader } from '@/components/PageHeader';
import { PageLoader } from '@/components/PageLoader';
import { notifyError, notifySuccess } from '@/components/notify';
import { paths } from '@/config/paths';
import { isAdministrator } from '@/lib/auth/claims';
import { useClaims, usePermissions } from '@/lib/auth/use-session';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { useUser, type UserDetail } from '../api/get-user';
import { useSaveUser, type UserWrite } from '../api/save-user';
import { useResetPassword, useSendResetMail, useSyncMarkets } from '../api/user-actions';
import { ADMIN_PERMISSIONS } from '../permissions';
import { ADMIN_ROLE, UserForm, formValuesOf, type UserFormValues } from './UserForm';
import { UserPermissions } from './UserPermissions';

type Dialog = 'reset' | 'mail' | null;

// One user: the form, the actions an administrator takes on the account,
// and the user's permissions. `id` null is a new user.
export function UserPage({ id }: { id: number | null }) {
  const { t } = useTranslation();
  const user = useUser(id);
  if (id !== null && user.isPending) return <PageLoader />;
  if (id !== null && user.isError)
    return (
      <>
        <PageHeader title={t('admin.user.title')} />
        <ErrorAlert error={user.error} title={t('admin.user.loadFailed')} />
      </>
    );
  const stored = id === null ? null : (user.data ?? null);
  return <UserScreen key={user.dataUpdatedAt} id={id} stored={stored} />;
}

function sameSet(a: string[], b: string[]) {
  return a.length === b.length && a.every((x) => b.includes(x));
}

function UserScreen({ id, stored }: { id: number | null; stored: UserDetail | null }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { can } = usePermissions();
  const save = useSaveUser();
  const reset = useResetPassword();
  const mail = useSendResetMail();
  const sync = useSyncMarkets();
  const [dialog, setDialog] = useState<Dialog>(null);
  const [temporary, setTemporary] = useState('');
  const callerIsAdmin = isAdministrator(useClaims());
  // An administrator's account is changed by administrators only (the
  // service refuses anyone else).
  const fenced = !callerIsAdmin && (stored?.roles ?? []).includes(ADMIN_ROLE);
  const mayEdit = can(id === null ? ADMIN_PERMISSIONS.createUser : ADMIN_PERMISSIONS.editUser) && !fenced;
  const maySync = can(ADMIN_PERMISSIONS.syncMarkets);
  useFirstRowMark(id === null ? 'new-user' : 'user', true);

  // The service reads a user's markets from a cache of its own: after a
  // change, the administrator's re-read makes them count at once.
  const syncAfterSave = (userId: number) =>
    sync.mutate(userId, {
      onSuccess: () => notifySuccess(t, t('admin.user.marketsSynced')),
      onError: (error) => notifyError(t, t('admin.user.syncFailed'), error),
    });

  const onSave = (body: UserWrite, values: UserFormValues) => {
    const marketsChanged = !sameSet(values.markets, formValuesOf(stored).markets);
    save.mutate(
      { id, body },
      {
        onSuccess: (savedId) => {
          notifySuccess(t, id === null ? t('admin.user.created', { code: body.code }) : t('admin.user.saved', { code: body.code }));
          if (marketsChanged && maySync && id !== null) syncAfterSave(savedId);
          if (id === null) navigate(paths.admin.user.getHref(savedId), { replace: true });
        },
        onError: (error) => notifyError(t, t('admin.user.saveFailed'), error),
      },
    );
  };

  const confirmReset = () =>
    reset.mutate(
      { id: id!, password: temporary },
      {
        onSuccess: () => {
          setDialog(null);
          setTemporary('');
          notifySuccess(t, t('admin.user.resetDone', { code: stored?.code }));
        },
        onError: (error) => {
          setDialog(null);
          notifyError(t, t('admin.user.resetFailed'), error);
        },
      },
    );

  const confirmMail = () =>
    mail.mutate(id!, {
      onSuccess: () => {
        setDialog(null);
        notifySuccess(t, t('admin.user.mailDone', { email: stored?.email }));
      },
      onError: (error) => {
        setDialog(null);
        notifyError(t, t('admin.user.mailFailed'), error);
      },
    });

  const mailBlocked = stored && (!stored.is_active || !stored.email) ? t('admin.user.mailNeedsAddress') : null;

  return (
    <>
      <PageHeader title={stored ? t('admin.user.titleOf', { code: stored.code }) : t('admin.user.newTitle')}>
        {stored && mayEdit ? (
          <>
            <Button size="xs" variant="default" onClick={() => setDialog('reset')}>
              {t('admin.user.reset')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setDialog('mail')} disabled={mailBlocked !== null} title={mailBlocked ?? undefined}>
              {t('admin.user.mail')}
            </Button>
            {maySync ? (
              <Button size="xs" variant="default" onClick={() => syncAfterSave(id!)} loading={sync.isPending}>
                {t('admin.user.sync')}
              </Button>
            ) : null}
          </>
        ) : null}
      </PageHeader>
      <Anchor component={Link} to={paths.admin.users.getHref()} size="xs" mb="xs" display="inline-block">
        {t('admin.user.back')}
      </Anchor>
      {stored && !stored.has_password ? (
        <Note>{t('admin.user.noPassword')}</Note>
      ) : null}
      {fenced ? <Note>{t('admin.user.adminAccountFenced')}</Note> : null}
      <UserForm user={stored} busy={save.isPending} canSave={mayEdit} mayGiveAdmin={callerIsAdmin} onSave={onSave} />

      {stored && mayEdit ? (
        <Tabs defaultValue="overrides" keepMounted={false}>
          <Tabs.List mb="xs">
            <Tabs.Tab value="overrides">{t('admin.user.overridesTab')}</Tabs.Tab>
            <Tabs.Tab value="effective">{t('admin.user.effectiveTab')}</Tabs.Tab>
          </Tabs.List>
          <UserPermissions user={stored} />
        </Tabs>
      ) : null}

      <ConfirmDialog
        opened={dialog === 'reset'}
        title={t('admin.user.resetTitle')}
        confirmLabel={t('admin.user.resetConfirm')}
        danger
        busy={reset.isPending}
        onConfirm={confirmReset}
        onCancel={() => setDialog(null)}
      >
        <Text size="sm">{t('admin.user.resetBody', { code: stored?.code })}</Text>
        <PasswordInput
          size="xs"
          label={t('admin.user.temporary')}
          description={t('admin.user.temporaryHint')}
          value={temporary}
          onChange={(e) => setTemporary(e.currentTarget.value)}
          autoComplete="new-password"
        />
      </ConfirmDialog>
      <ConfirmDialog
        opened={dialog === 'mail'}
        title={t('admin.user.mailTitle')}
        confirmLabel={t('admin.user.mailConfirm')}
        busy={mail.isPending}
        onConfirm={confirmMail}
        onCancel={() => setDialog(null)}
      >
        <Text size="sm">{t('admin.user.mailBody', { code: stored?.code, email: stored?.email })}</Text>
      </ConfirmDialog>
    </>
  );
}
