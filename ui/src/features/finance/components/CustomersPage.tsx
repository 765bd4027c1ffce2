import { Anchor, Group, Loader, Tabs, Text } from '@mantine/core';
import { useDebouncedValue } from '@mantine/hooks';
import { useDeferredValue, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { SearchField } from '@/components/SearchField';
import { VirtualTable, type VirtualColumn } from '@/components/VirtualTable';
import { paths } from '@/config/paths';
import { useCustomers, type Customer } from '@/lib/api/get-customers';
import { usePermissions } from '@/lib/auth/use-session';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { filterRows, foldRows } from '@/lib/search';
import { useAccounts, type Account } from '../api/get-accounts';

type ListName = 'accounts' | 'customers';
const STATEMENT_PERMISSION = { module: 'finance', action: 'view' } as const;
const href = (list: ListName, search: string) => paths.finance.customers.getHref(list === 'accounts' ? undefined : list, search || undefined);

// An account code that opens its statement, for those who may read one.
function CodeCell({ code, linked }: { code: string; linked: boolean }) {
  const { t } = useTranslation();
  if (!linked) return <>{code}</>;
  return (
    <Anchor component={Link} to={paths.finance.statements.getHref({ account: code })} size="xs" ff="monospace" title={t('finance.customers.openStatement', { code })}>
      {code}
    </Anchor>
  );
}

function Count({ text }: { text: string }) {
  return (
    <Text size="xs" c="gray.7" role="status" mb={4} data-testid="list-count">
      {text}
    </Text>
  );
}

function AccountList({ search, linked }: { search: string; linked: boolean }) {
  const { t } = useTranslation();
  const accounts = useAccounts();
  useFirstRowMark('finance-customers', accounts.data !== undefined);
  // The display code is the code with a blank after its third character,
  // which the ERP's codes mostly have already; both are searched.
  const folded = useMemo(() => foldRows(accounts.data ?? [], (a) => `${a.account_code} ${a.display_code} ${a.account_name}`), [accounts.data]);
  const rows = useMemo(() => filterRows(folded, search), [folded, search]);
  const columns: VirtualColumn<Account>[] = [
    { key: 'code', header: t('finance.customers.columns.code'), mono: true, cell: (a) => <CodeCell code={a.account_code} linked={linked} /> },
    { key: 'name', header: t('finance.customers.columns.name'), maxWidth: 520, title: (a) => a.account_name, cell: (a) => a.account_name },
  ];
  if (accounts.isError) return <ErrorAlert error={accounts.error} title={t('finance.customers.accountsFailed')} />;
  if (!accounts.data) return <Loader size="sm" aria-label={t('common.loading')} />;
  return (
    <>
      <Count text={t('finance.customers.accountCount', { shown: rows.length, count: accounts.data.length })} />
      <VirtualTable
        label={t('finance.customers.accounts')}
        rows={rows}
        columns={columns}
        rowKey={(a) => a.account_code}
        rowAttributes={(a) => ({ 'data-code': a.account_code })}
        empty={t('finance.customers.accountsEmpty')}
      />
    </>
  );
}

function CustomerList({ search, linked }: { search: string; linked: boolean }) {
  const { t } = useTranslation();
  const customers = useCustomers();
  useFirstRowMark('finance-customers', customers.data !== undefined);
  const folded = useMemo(
    () =>
      foldRows(customers.data ?? [], (c) =>
        [c.Cari_Kod, c.Cari_Ad, c.Musteri_Ana_Grubu, c.Piyasa, c.Musteri_Temsilcisi, c.Ulke, c.Doviz_Cinsi].join(' '),
      ),
    [customers.data],
  );
  const rows = useMemo(() => filterRows(folded, search), [folded, search]);
  const columns: VirtualColumn<Customer>[] = [
    { key: 'code', header: t('finance.customers.columns.code'), mono: true, cell: (c) => <CodeCell code={c.Cari_Kod} linked={linked} /> },
    { key: 'name', header: t('finance.customers.columns.name'), maxWidth: 300, title: (c) => c.Cari_Ad, cell: (c) => c.Cari_Ad },
    { key: 'group', header: t('finance.customers.columns.group'), cell: (c) => c.Musteri_Ana_Grubu },
    { key: 'market', header: t('finance.customers.columns.market'), cell: (c) => c.Piyasa },
    { key: 'representative', header: t('finance.customers.columns.representative'), cell: (c) => c.Musteri_Temsilcisi },
    { key: 'country', header: t('finance.customers.columns.country'), cell: (c) => c.Ulke },
    { key: 'currency', header: t('finance.customers.columns.currency'), cell: (c) => c.Doviz_Cinsi },
  ];
  if (customers.isError) return <ErrorAlert error={customers.error} title={t('finance.customers.customersFailed')} />;
  if (!customers.data) return <Loader size="sm" aria-label={t('common.loading')} />;
  return (
    <>
      <Count text={t('finance.customers.customerCount', { shown: rows.length, count: customers.data.length })} />
      <VirtualTable
        label={t('finance.customers.customers')}
        rows={rows}
        columns={columns}
        rowKey={(c) => c.Cari_Kod}
        rowAttributes={(c) => ({ 'data-code': c.Cari_Kod })}
        empty={t('finance.customers.customersEmpty')}
      />
    </>
  );
}

// The accounts with book entries and the active customers of the user's
// markets, each searched on the page as the user types (the lists come
// whole; a search is only a filter over them). The list and the search
// are in the address, so that a reload or a shared link shows the same.
export function CustomersPage() {
  const { t } = useTranslation();
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const { can } = usePermissions();
  const list: ListName = params.get('list') === 'customers' ? 'customers' : 'accounts';
  const [typed, setTyped] = useState(params.get('search') ?? '');
  // The filter follows every key; thousands of rows are filtered after the
  // keystroke has been painted in the field.
  const search = useDeferredValue(typed.trim());
  const [kept] = useDebouncedValue(typed.trim(), 300);

  // Only a search that has settled goes into the address.
  useEffect(() => {
    if ((params.get('search') ?? '') !== kept) void navigate(href(list, kept), { replace: true });
  }, [kept, list, params, navigate]);

  const linked = can(STATEMENT_PERMISSION);
  return (
    <>
      <PageHeader title={t('finance.customers.title')} />
      <Group gap="sm" mb="xs" align="flex-end">
        <SearchField
          label={t('finance.customers.search')}
          placeholder={t('finance.customers.searchPlaceholder')}
          value={typed}
          onChange={setTyped}
        />
        <Text size="xs" c="gray.7" pb={6}>
          {t('finance.customers.scope')}
        </Text>
      </Group>
      <Tabs value={list} onChange={(v) => void navigate(href(v === 'customers' ? 'customers' : 'accounts', kept), { replace: true })} keepMounted={false}>
        <Tabs.List aria-label={t('finance.customers.lists')} mb="xs">
          <Tabs.Tab value="accounts">{t('finance.customers.accounts')}</Tabs.Tab>
          <Tabs.Tab value="customers">{t('finance.customers.customers')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="accounts">
          <AccountList search={search} linked={linked} />
        </Tabs.Panel>
        <Tabs.Panel value="customers">
          <CustomerList search={search} linked={linked} />
        </Tabs.Panel>
      </Tabs>
    </>
  );
}
