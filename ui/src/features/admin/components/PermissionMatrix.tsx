import { Box, NativeSelect, Table, Text } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import type { PermissionCatalogue } from '../api/get-permission-catalogue';
import type { Grants } from '../api/role-permissions';
import { stateOf, type CellState } from '../grants';


// The actions in the order people read them; others after, by name.
const ACTION_ORDER = ['view', 'insert', 'update', 'delete', 'export'];
const byReading = (a: string, b: string) => {
  const [i, j] = [ACTION_ORDER.indexOf(a), ACTION_ORDER.indexOf(b)];
  return (i < 0 ? 99 : i) - (j < 0 ? 99 : j) || a.localeCompare(b);
};

interface PermissionMatrixProps {
  label: string;
  catalogue: PermissionCatalogue;
  // What is being edited, and what the service holds now.
  value: Grants;
  stored: Grants;
  // Overrides may go back to inherited; stored grants cannot be removed.
  mode: 'override' | 'grant';
  readOnly?: boolean;
  onChange: (key: string, state: CellState) => void;
}

// Modules down, actions across; each cell a small select, so that Tab walks
// the matrix and the arrow keys change a cell.
export function PermissionMatrix({ label, catalogue, value, stored, mode, readOnly = false, onChange }: PermissionMatrixProps) {
  const { t } = useTranslation();
  const known = new Set(catalogue.pairs);
  const actions = [...new Set(catalogue.pairs.map((k) => k.split('|')[1]!))].sort(byReading);
  const modules = catalogue.modules.filter((m) => actions.some((a) => known.has(`${m.value.toLowerCase()}|${a}`)));
  const noneLabel = mode === 'override' ? t('admin.matrix.inherit') : t('admin.matrix.unset');

  return (
    <Box tabIndex={-1} role="region" aria-label={label} style={{ overflowX: 'auto' }}>
      <Table withColumnBorders verticalSpacing={2} horizontalSpacing={6} style={{ whiteSpace: 'nowrap' }}>
        <Table.Thead>
          <Table.Tr>
            <Table.Th>{t('admin.matrix.module')}</Table.Th>
            {actions.map((a) => (
              <Table.Th key={a}>{a}</Table.Th>
            ))}
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {modules.map((m) => (
            <Table.Tr key={m.value}>
              <Table.Th scope="row" fw={600}>
                {m.label}
                <Text span size="xs" c="gray.7" ml={4}>
                  {m.value}
                </Text>
              </Table.Th>
              {actions.map((a) => {
                const key = `${m.value.toLowerCase()}|${a}`;
                if (!known.has(key)) return <Table.Td key={a} />;
                const state = stateOf(value, key);
                const changed = state !== stateOf(stored, key);
                // A stored grant cannot be removed: "not set" is offered
                // only where nothing is stored.
                const offerNone = mode === 'override' || stored[key] === undefined;
                return (
                  <Table.Td key={a} p={2} data-state={state} data-changed={changed || undefined} className="matrix-cell">
                    <NativeSelect
                      size="xs"
                      // Wide enough for its longest choice; a narrow window
                      // scrolls the matrix sideways instead.
                      miw={92}
                      aria-label={t('admin.matrix.cell', { module: m.label, code: m.value, action: a })}
                      value={state}
                      disabled={readOnly}
                      onChange={(e) => onChange(key, e.currentTarget.value as CellState)}
                      data={[
                        ...(offerNone ? [{ value: 'none', label: noneLabel }] : []),
                        { value: 'allow', label: t('admin.matrix.allow') },
                        { value: 'deny', label: t('admin.matrix.deny') },
                      ]}
                    />
                  </Table.Td>
                );
              })}
            </Table.Tr>
          ))}
        </Table.Tbody>
      </Table>
    </Box>
  );
}
