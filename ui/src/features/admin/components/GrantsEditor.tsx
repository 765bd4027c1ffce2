import { Alert, Button, Group, Text } from '@mantine/core';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Note } from '@/components/Note';
import type { PermissionCatalogue } from '../api/get-permission-catalogue';
import type { GrantChange, Grants } from '../api/role-permissions';
import { allGrants, changedGrants, withCell } from '../grants';
import { PermissionMatrix } from './PermissionMatrix';

interface GrantsEditorProps {
  label: string;
  catalogue: PermissionCatalogue;
  stored: Grants;
  mode: 'override' | 'grant';
  // Why saving is not offered, when it is not.
  readOnlyReason?: string | null;
  saving: boolean;
  onSave: (changes: GrantChange[]) => void;
}

// A matrix with the service's rule for saving it said above it, and the
// save sending what that rule needs: all overrides, or the changed grants.
// Mounted afresh (by key) when what is stored changes.
export function GrantsEditor({ label, catalogue, stored, mode, readOnlyReason = null, saving, onSave }: GrantsEditorProps) {
  const { t } = useTranslation();
  const [value, setValue] = useState<Grants>(stored);
  const changes = changedGrants(value, stored).length + Object.keys(stored).filter((k) => value[k] === undefined).length;
  return (
    <>
      <Alert color="blue" variant="light" mb="xs" p="xs">
        <Text size="xs">{mode === 'override' ? t('admin.matrix.overrideRule') : t('admin.matrix.grantRule')}</Text>
      </Alert>
      {readOnlyReason ? (
        <Note>{readOnlyReason}</Note>
      ) : null}
      <PermissionMatrix
        label={label}
        catalogue={catalogue}
        value={value}
        stored={stored}
        mode={mode}
        readOnly={readOnlyReason !== null}
        onChange={(key, state) => setValue((v) => withCell(v, key, state))}
      />
      {readOnlyReason === null ? (
        <Group justify="flex-end" gap="xs" mt="xs">
          <Text size="xs" c="gray.7" role="status">
            {t('admin.matrix.changes', { count: changes })}
          </Text>
          <Button size="xs" variant="default" disabled={changes === 0 || saving} onClick={() => setValue(stored)}>
            {t('admin.matrix.undo')}
          </Button>
          <Button size="xs" disabled={changes === 0} loading={saving} onClick={() => onSave(mode === 'override' ? allGrants(value) : changedGrants(value, stored))}>
            {t('admin.matrix.save')}
          </Button>
        </Group>
      ) : null}
    </>
  );
}
