import { Autocomplete, Button, Group, Select, TextInput, type ComboboxItem, type OptionsFilter } from '@mantine/core';
import { useDebouncedCallback } from '@mantine/hooks';
import { useState, type KeyboardEvent, type Ref } from 'react';
import { useTranslation } from 'react-i18next';
import { DateField } from '@/components/DateField';
import { useRoleChoices } from '../api/get-role-choices';
import { useUserChoices } from '../api/get-user-choices';
import { ACTIVITY_CATEGORIES, hasFilters, typesOf, type ActivityFilters as Filters } from '../filters';
import { useActivityLabels } from './labels';

// A typed filter goes to the address once typing pauses (Enter sends it at
// once, Escape empties it); a change of the address by other means (the
// clear button, Back, a link) shows in the field.
function useTypedFilter(value: string, commit: (value: string) => void) {
  const [typed, setTyped] = useState(value);
  const [seen, setSeen] = useState(value);
  const send = useDebouncedCallback((text: string) => {
    setSeen(text.trim());
    commit(text.trim());
  }, 300);
  if (value !== seen) {
    send.cancel();
    setSeen(value);
    setTyped(value);
  }
  return {
    value: typed,
    change: (text: string) => {
      setTyped(text);
      send(text);
    },
    keyDown: (e: KeyboardEvent<HTMLInputElement>) => {
      if (e.key === 'Enter') send.flush();
      if (e.key === 'Escape' && typed) {
        setTyped('');
        send('');
        send.flush();
      }
    },
  };
}

const fold = (text: string) => text.toLocaleLowerCase('tr');

const codeOrName: OptionsFilter = ({ options, search }) => {
  const s = fold(search.trim());
  return s ? options.filter((o) => 'value' in o && (fold(o.label).includes(s) || fold(o.value).includes(s))) : options;
};

interface Option {
  value: string;
  label: string;
}

interface ActivityFiltersProps {
  filters: Filters;
  onChange: (change: Partial<Filters>) => void;
  onClear: () => void;
  firstField?: Ref<HTMLInputElement>;
}

export function ActivityFilters({ filters, onChange, onClear, firstField }: ActivityFiltersProps) {
  const { t } = useTranslation();
  const labels = useActivityLabels();
  const users = useUserChoices();
  const roles = useRoleChoices();
  const user = useTypedFilter(filters.user, (v) => onChange({ user: v }));
  const target = useTypedFilter(filters.target, (v) => onChange({ target: v }));

  const fullNames = new Map((users.data ?? []).map((u) => [u.username, u.fullName]));
  // Suggestions match the user name or the full name, in Turkish letter case.
  const userFilter: OptionsFilter = ({ options, search }) => {
    const s = search.trim().toLocaleLowerCase('tr');
    if (!s) return options;
    return options.filter(
      (o) => 'value' in o && `${o.value} ${fullNames.get(o.value) ?? ''}`.toLocaleLowerCase('tr').includes(s),
    );
  };

  const roleData: Option[] = (roles.data ?? []).map((r) => ({ value: r.code, label: r.title || r.code }));
  if (filters.role && !roleData.some((r) => r.value === filters.role)) roleData.push({ value: filters.role, label: filters.role });
  const categoryData: Option[] = ACTIVITY_CATEGORIES.map((c) => ({ value: c, label: labels.category(c) }));
  if (filters.category && !categoryData.some((c) => c.value === filters.category)) categoryData.push({ value: filters.category, label: filters.category });
  const typeData: Option[] = typesOf(filters.category).map((v) => ({ value: v, label: labels.type(v) }));
  if (filters.type && !typeData.some((v) => v.value === filters.type)) typeData.push({ value: filters.type, label: filters.type });

  const clearable = (field: string) => ({ clearable: true, clearButtonProps: { 'aria-label': t('admin.activity.clearField', { field }) } });
  // The choices of the code lists: the name, with the code the log stores
  // beside it; either finds the choice.
  const coded = {
    searchable: true,
    selectFirstOptionOnChange: true,
    filter: codeOrName,
    renderOption: ({ option }: { option: ComboboxItem }) => (
      <span>
        {option.label}
        {option.label !== option.value ? <span style={{ color: 'var(--mantine-color-gray-7)' }}> · {option.value}</span> : null}
      </span>
    ),
  };

  return (
    <Group gap={8} mb="xs" align="flex-end" role="search" aria-label={t('admin.activity.filters')}>
      <Autocomplete
        ref={firstField}
        comboboxProps={{ width: 280, position: 'bottom-start' }}
        size="xs"
        w={130}
        label={t('admin.activity.user')}
        placeholder={t('admin.activity.userPlaceholder')}
        data={(users.data ?? []).map((u) => u.username)}
        filter={userFilter}
        renderOption={({ option }) => (
          <span>
            {option.value}
            {fullNames.get(option.value) ? <span style={{ color: 'var(--mantine-color-gray-7)' }}> · {fullNames.get(option.value)}</span> : null}
          </span>
        )}
        value={user.value}
        onChange={user.change}
        onOptionSubmit={(v) => {
          user.change(v);
          onChange({ user: v });
        }}
        onKeyDown={user.keyDown}
        openOnFocus={false}
        limit={20}
        {...clearable(t('admin.activity.user'))}
      />
      <Select
        size="xs"
        w={140}
        label={t('admin.activity.role')}
        placeholder={t('admin.activity.any')}
        data={roleData}
        value={filters.role || null}
        onChange={(v) => onChange({ role: v ?? '' })}
        {...coded}
        comboboxProps={{ width: 240, position: 'bottom-start' }}
        {...clearable(t('admin.activity.role'))}
      />
      <Select
        size="xs"
        w={160}
        label={t('admin.activity.category')}
        placeholder={t('admin.activity.any')}
        data={categoryData}
        value={filters.category || null}
        onChange={(v) => {
          const category = v ?? '';
          // A type outside the new category would match nothing.
          const keep = !filters.type || !category || (typesOf(category) as readonly string[]).includes(filters.type);
          onChange(keep ? { category } : { category, type: '' });
        }}
        {...coded}
        comboboxProps={{ width: 240, position: 'bottom-start' }}
        {...clearable(t('admin.activity.category'))}
      />
      <Select
        size="xs"
        w={200}
        label={t('admin.activity.type')}
        placeholder={t('admin.activity.any')}
        data={typeData}
        value={filters.type || null}
        onChange={(v) => onChange({ type: v ?? '' })}
        {...coded}
        comboboxProps={{ width: 380, position: 'bottom-start' }}
        {...clearable(t('admin.activity.type'))}
      />
      <TextInput
        size="xs"
        w={170}
        label={t('admin.activity.target')}
        placeholder={t('admin.activity.targetPlaceholder')}
        value={target.value}
        onChange={(e) => target.change(e.currentTarget.value)}
        onKeyDown={target.keyDown}
      />
      <Select
        size="xs"
        w={100}
        label={t('admin.activity.success')}
        placeholder={t('admin.activity.any')}
        data={[
          { value: 'true', label: t('admin.activity.succeeded') },
          { value: 'false', label: t('admin.activity.failed') },
        ]}
        value={filters.success || null}
        onChange={(v) => onChange({ success: v === 'true' || v === 'false' ? v : '' })}
        searchable
        selectFirstOptionOnChange
        {...clearable(t('admin.activity.success'))}
      />
      <DateField size="xs" w={115} label={t('admin.activity.from')} value={filters.from} onChange={(from) => onChange({ from })} {...clearable(t('admin.activity.from'))} />
      <DateField size="xs" w={115} label={t('admin.activity.to')} value={filters.to} onChange={(to) => onChange({ to })} {...clearable(t('admin.activity.to'))} />
      {hasFilters(filters) ? (
        <Button size="xs" variant="subtle" onClick={onClear}>
          {t('admin.activity.clear')}
        </Button>
      ) : null}
    </Group>
  );
}
