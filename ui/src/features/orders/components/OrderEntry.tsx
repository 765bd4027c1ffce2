import { Alert, Anchor, Button, Grid, Group, Kbd, Loader, Paper, Select, Text, TextInput, Textarea } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { DateField } from '@/components/DateField';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { notifyError, notifySuccess } from '@/components/notify';
import { paths } from '@/config/paths';
import { useCustomers } from '@/lib/api/get-customers';
import { LOCAL_CURRENCY, useTodayCurrency } from '@/lib/api/get-today-currency';
import { useClaims, usePermissions } from '@/lib/auth/use-session';
import { useFormatters } from '@/lib/i18n/format';
import { openBlob } from '@/lib/open-blob';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { foldedFilter } from '@/lib/search';
import { useCreateOrder } from '../api/create-order';
import type { StoredOrder } from '../api/get-order';
import { useOrderPdf } from '../api/get-order-pdf';
import { getPricesQueryOptions } from '../api/get-prices';
import { getProductColorsQueryOptions } from '../api/get-product-colors';
import { getProductColorSizesQueryOptions } from '../api/get-product-colorsize';
import { getProductSecondColorsQueryOptions } from '../api/get-product-secondcolor';
import { useProducts } from '../api/get-products';
import { LineRefusal } from '../api/order-refusal';
import { useUpdateOrder } from '../api/update-order';
import { useValidateOrder, type OrderWrite } from '../api/validate-order';
import { clearDraft, draftKey, isEmptyDraft, loadDraft, saveDraft, type Draft, type DraftHeader } from '../draft';
import { checkEntry, type EntryProblems } from '../entry-checks';
import { newLines, orderTotals, rowKey, rowsFromLines, sortSizes, splitCellKey, updatedLines, type Cell, type GridRow } from '../grid';
import { OrderGrid } from './OrderGrid';

export const ORDER_PERMISSIONS = {
  insert: { module: 'order', action: 'insert' },
  update: { module: 'order', action: 'update' },
  export: { module: 'order', action: 'export' },
} as const;

const CURRENCIES = ['TRY', 'USD', 'EUR', 'GBP'];
const VAT_RATES = ['0', '1', '10', '20'];

const storage = typeof window === 'undefined' ? undefined : window.localStorage;

function today(): string {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

function nowTime(): string {
  const d = new Date();
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
}

function emptyDraft(): Draft {
  return {
    version: 1,
    header: { customerCode: '', customerType: 3, customerName: '', orderDate: today(), deliveryDate: '', currency: LOCAL_CURRENCY, rate: 1, description: '', vatRate: 10 },
    rows: [],
  };
}

function draftOfStored(stored: StoredOrder): Draft {
  const h = stored.header;
  const first = stored.lines[0];
  return {
    version: 1,
    header: {
      customerCode: h.CurrAccCode,
      customerType: h.CurrAccTypeCode,
      customerName: h.CurrAccDescription,
      orderDate: h.OrderDate.slice(0, 10),
      deliveryDate: first?.DeliveryDate?.slice(0, 10) ?? '',
      currency: h.DocCurrencyCode,
      rate: h.ExchangeRate,
      description: h.Description,
      vatRate: first?.VatRate ?? 10,
    },
    rows: rowsFromLines(stored.lines),
  };
}

// The body the service takes: a new order from the draft alone, or the
// stored order sent back whole with what the user changed.
function orderBody(draft: Draft, stored: StoredOrder | null): OrderWrite {
  const h = draft.header;
  const defaults = { currency: h.currency, vatRate: h.vatRate, deliveryDate: h.deliveryDate };
  if (stored) {
    const was = draftOfStored(stored).header;
    const header = { ...stored.header };
    if (h.description !== was.description) header.Description = h.description;
    if (h.orderDate !== was.orderDate) header.OrderDate = h.orderDate;
    return { header, lines: updatedLines(stored.lines, draft.rows, defaults) };
  }
  return {
    header: {
      CurrAccTypeCode: h.customerType,
      CurrAccCode: h.customerCode,
      OrderDate: h.orderDate,
      OrderTime: nowTime(),
      DocCurrencyCode: h.currency,
      LocalCurrencyCode: LOCAL_CURRENCY,
      ExchangeRate: h.currency === LOCAL_CURRENCY ? 1 : (h.rate ?? undefined),
      Description: h.description,
      InternalDescription: '',
    },
    lines: newLines(draft.rows, defaults),
  };
}

export function OrderEntry({ stored }: { stored: StoredOrder | null }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const claims = useClaims();
  const { can } = usePermissions();
  const queryClient = useQueryClient();
  const key = draftKey(claims?.id ?? 0, stored?.header.OrderHeaderID ?? null);
  const [restored] = useState(() => loadDraft(storage, key));
  const [draft, setDraft] = useState<Draft>(() => restored ?? (stored ? draftOfStored(stored) : emptyDraft()));
  const [touched, setTouched] = useState(false);
  const [marks, setMarks] = useState<Record<string, string>>({});
  const [problems, setProblems] = useState<EntryProblems>({});
  const [failure, setFailure] = useState<unknown>(null);
  const [saved, setSaved] = useState<{ id: string; number: string } | null>(null);
  const [focus, setFocus] = useState<Cell | null>(null);
  const [model, setModel] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [validMessage, setValidMessage] = useState(false);

  const customers = useCustomers();
  const products = useProducts();
  const rate = useTodayCurrency(draft.header.currency);
  const validate = useValidateOrder();
  const create = useCreateOrder();
  const update = useUpdateOrder();
  const pdf = useOrderPdf();
  const editing = stored !== null;
  const mayValidate = can(ORDER_PERMISSIONS.insert);
  const maySave = editing ? can(ORDER_PERMISSIONS.update) : can(ORDER_PERMISSIONS.insert);
  const busy = validate.isPending || create.isPending || update.isPending;
  // A stored order's rows come with it; the customers are what the page waits for.
  useFirstRowMark(editing ? 'edit-order' : 'new-order', customers.data !== undefined);

  // Every change is kept at once, so a reload or a lost session loses nothing.
  useEffect(() => {
    if (touched) saveDraft(storage, key, draft);
  }, [draft, touched, key]);

  const change = useCallback((update: (d: Draft) => Draft) => {
    setDraft((d) => update(d));
    setTouched(true);
    setSaved(null);
    setValidMessage(false);
  }, []);

  const setHeader = (patch: Partial<DraftHeader>) => change((d) => ({ ...d, header: { ...d.header, ...patch } }));

  // The day rate of a foreign currency, once read, is the order's rate.
  const dayRate = draft.header.currency === LOCAL_CURRENCY ? 1 : (rate.data?.rate ?? null);
  useEffect(() => {
    if (editing || dayRate === null || draft.header.rate === dayRate) return;
    setDraft((d) => ({ ...d, header: { ...d.header, rate: dayRate } }));
  }, [dayRate, draft.header.rate, editing]);

  // A stored order's rows hold the sizes it ordered; the colour's other
  // sizes join them, so that a size can be added on the grid.
  const rowKeys = draft.rows.map((r) => r.key).join(',');
  useEffect(() => {
    if (!editing) return;
    let live = true;
    const rows = draft.rows;
    void Promise.all(
      rows.map((r) => queryClient.fetchQuery(getProductColorSizesQueryOptions(r.itemCode, r.colorCode, r.dim2)).catch(() => [] as string[])),
    ).then((all) => {
      if (!live) return;
      const widened = new Map(rows.map((r, i) => [r.key, sortSizes([...r.sizes, ...(all[i] ?? [])])]));
      setDraft((d) => ({ ...d, rows: d.rows.map((r) => ({ ...r, sizes: widened.get(r.key) ?? r.sizes })) }));
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per set of rows
  }, [editing, rowKeys, queryClient]);

  const setRows = (rows: (rs: GridRow[]) => GridRow[]) => change((d) => ({ ...d, rows: rows(d.rows) }));

  const listPrice = async (itemCode: string, currency: string): Promise<number | null> => {
    try {
      return (await queryClient.fetchQuery(getPricesQueryOptions(itemCode, currency))).list;
    } catch {
      return null;
    }
  };

  // A new currency reprices a new order's rows at the list price.
  const changeCurrency = async (currency: string) => {
    setHeader({ currency, rate: currency === LOCAL_CURRENCY ? 1 : null });
    const models = [...new Set(draft.rows.map((r) => r.itemCode))];
    const prices = new Map(await Promise.all(models.map(async (m) => [m, await listPrice(m, currency)] as const)));
    setRows((rows) => rows.map((r) => ({ ...r, price: prices.get(r.itemCode) ?? r.price })));
  };

  // The next colour (and second colour) of a model that is not on the grid yet.
  const nextRow = async (itemCode: string, rows: GridRow[]): Promise<GridRow | null> => {
    const colors = await queryClient.fetchQuery(getProductColorsQueryOptions(itemCode));
    const list = colors.length > 0 ? colors : [{ product_code: itemCode, color_code: '', color_description: '' }];
    const have = new Set(rows.map((r) => r.key));
    for (const color of list) {
      const seconds = color.color_code ? await queryClient.fetchQuery(getProductSecondColorsQueryOptions(itemCode, color.color_code)) : [];
      for (const dim2 of ['', ...seconds]) {
        const k = rowKey(itemCode, color.color_code, dim2);
        if (have.has(k)) continue;
        const sizes = await queryClient.fetchQuery(getProductColorSizesQueryOptions(itemCode, color.color_code, dim2));
        if (sizes.length === 0) continue;
        const sibling = rows.find((r) => r.itemCode === itemCode);
        const price = sibling ? sibling.price : await listPrice(itemCode, draft.header.currency);
        return { key: k, itemCode, colorCode: color.color_code, colorDescription: color.color_description, dim2, sizes, qty: {}, price };
      }
    }
    return null;
  };

  const addRow = async (itemCode: string) => {
    setAdding(true);
    try {
      const row = await nextRow(itemCode, draft.rows);
      if (!row) {
        notifySuccess(t, t('entry.grid.allColors', { code: itemCode }));
        return;
      }
      const last = draft.rows.map((r) => r.itemCode).lastIndexOf(itemCode);
      const at = last < 0 ? draft.rows.length : last + 1;
      setRows((rows) => [...rows.slice(0, at), row, ...rows.slice(at)]);
      setFocus({ row: at, col: 0 });
    } catch (error) {
      notifyError(t, t('entry.grid.addFailed'), error);
    } finally {
      setAdding(false);
    }
  };

  const onFocused = useCallback(() => setFocus(null), []);

  const markInvalid = (entries: { clientKey: string; message: string }[]) => {
    const next: Record<string, string> = {};
    for (const e of entries) if (splitCellKey(e.clientKey)) next[e.clientKey] = e.message;
    setMarks(next);
  };

  const discard = () => {
    clearDraft(storage, key);
    setDraft(stored ? draftOfStored(stored) : emptyDraft());
    setTouched(false);
    setMarks({});
    setProblems({});
    setFailure(null);
  };

  const send = async (saveIt: boolean) => {
    setFailure(null);
    setSaved(null);
    setValidMessage(false);
    const found = checkEntry(draft.header, draft.rows, LOCAL_CURRENCY);
    setProblems(found);
    if (Object.keys(found).length > 0) return;
    const body = orderBody(draft, stored);
    try {
      if (mayValidate) {
        const invalid = await validate.mutateAsync(body);
        markInvalid(invalid.map((v) => ({ clientKey: v.clientKey, message: v.reason || t('entry.invalidVariant') })));
        if (invalid.length > 0) return;
      }
      if (!saveIt) {
        setValidMessage(true);
        return;
      }
      if (stored) {
        await update.mutateAsync(body);
        clearDraft(storage, key);
        setTouched(false);
        notifySuccess(t, t('entry.updated', { number: stored.header.OrderNumber }));
      } else {
        const answer = await create.mutateAsync(body);
        clearDraft(storage, key);
        setTouched(false);
        setDraft(emptyDraft());
        setSaved({ id: answer.orderID, number: answer.orderNumber });
      }
    } catch (error) {
      if (error instanceof LineRefusal && error.clientKey) markInvalid([{ clientKey: error.clientKey, message: error.detail }]);
      setFailure(error);
    }
  };

  const openPdf = async () => {
    if (!stored) return;
    const target = window.open('', '_blank');
    try {
      openBlob(await pdf.mutateAsync(stored.header.OrderHeaderID), target);
    } catch (error) {
      target?.close();
      notifyError(t, t('entry.pdfFailed'), error);
    }
  };

  const totals = orderTotals(draft.rows, draft.header.vatRate);
  const customerData = useMemo(
    () => (customers.data ?? []).map((c) => ({ value: c.Cari_Kod, label: `${c.Cari_Kod} — ${c.Cari_Ad}` })),
    [customers.data],
  );
  const customerSelected = draft.header.customerCode && !customerData.some((c) => c.value === draft.header.customerCode)
    ? [{ value: draft.header.customerCode, label: `${draft.header.customerCode} — ${draft.header.customerName}` }]
    : [];
  const title = stored ? t('entry.editTitle', { number: stored.header.OrderNumber }) : t('newOrder.title');

  return (
    <>
      <PageHeader title={title}>
        {stored && can(ORDER_PERMISSIONS.export) ? (
          <Button variant="default" size="xs" onClick={openPdf} loading={pdf.isPending}>
            {t('entry.pdf')}
          </Button>
        ) : null}
        <Button variant="default" size="xs" onClick={discard} disabled={busy || (!touched && !restored)}>
          {t('entry.discard')}
        </Button>
        {mayValidate ? (
          <Button variant="default" size="xs" onClick={() => void send(false)} loading={validate.isPending && !create.isPending}>
            {t('entry.validate')}
          </Button>
        ) : null}
        {maySave ? (
          <Button size="xs" onClick={() => void send(true)} loading={create.isPending || update.isPending} disabled={busy}>
            {t('entry.save')}
          </Button>
        ) : null}
      </PageHeader>

      {restored && !isEmptyDraft(restored) && touched === false && !saved ? (
        <Alert color="blue" variant="light" mb="sm" role="status">
          {t('entry.restored')}
        </Alert>
      ) : null}
      {saved ? (
        <Alert color="teal" variant="light" mb="sm" role="status" title={t('entry.created', { number: saved.number })} styles={{ title: { color: 'var(--mantine-color-dark-7)' } }}>
          <Anchor component={Link} to={paths.orders.edit.getHref(saved.id)} size="sm" c="blue.9">
            {t('entry.openCreated', { number: saved.number })}
          </Anchor>
        </Alert>
      ) : null}
      {validMessage ? (
        <Alert color="teal" variant="light" mb="sm" role="status" styles={{ message: { color: 'var(--mantine-color-dark-7)' } }}>
          {t('entry.valid')}
        </Alert>
      ) : null}
      {Object.keys(marks).length > 0 && !failure ? (
        <Alert color="red" variant="light" mb="sm" role="alert" styles={{ message: { color: 'var(--mantine-color-red-9)' } }}>
          {t('entry.refused')}
        </Alert>
      ) : null}
      {failure ? (
        <ErrorAlert error={failure} title={t(Object.keys(marks).length > 0 ? 'entry.refused' : 'entry.saveFailed')} />
      ) : null}

      <Paper withBorder p="sm" mb="sm">
        <Grid gutter="xs">
          <Grid.Col span={{ base: 12, md: 6 }}>
            <Select
              label={t('entry.customer')}
              placeholder={t('entry.customerPlaceholder')}
              searchable
              selectFirstOptionOnChange
              filter={foldedFilter}
              limit={50}
              disabled={editing}
              data={[...customerSelected, ...customerData]}
              value={draft.header.customerCode || null}
              nothingFoundMessage={t('entry.nothingFound')}
              error={problems.customer ? t(problems.customer) : customers.isError ? t('entry.customersFailed') : undefined}
              rightSection={customers.isFetching ? <Loader size={12} /> : undefined}
              onChange={(code) => {
                const c = customers.data?.find((x) => x.Cari_Kod === code);
                setHeader({ customerCode: c?.Cari_Kod ?? '', customerType: c?.CurrAccTypeCode ?? 3, customerName: c?.Cari_Ad ?? '' });
                if (c && !editing && c.Doviz_Cinsi && c.Doviz_Cinsi !== draft.header.currency && CURRENCIES.includes(c.Doviz_Cinsi))
                  void changeCurrency(c.Doviz_Cinsi);
              }}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 6, md: 3 }}>
            <DateField
              label={t('entry.orderDate')}
              value={draft.header.orderDate}
              error={problems.orderDate ? t(problems.orderDate) : undefined}
              onChange={(v) => setHeader({ orderDate: v })}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 6, md: 3 }}>
            <DateField
              label={t('entry.deliveryDate')}
              value={draft.header.deliveryDate}
              error={problems.deliveryDate ? t(problems.deliveryDate) : undefined}
              onChange={(v) => setHeader({ deliveryDate: v })}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 4, md: 2 }}>
            <Select
              label={t('entry.currency')}
              data={CURRENCIES}
              value={draft.header.currency}
              allowDeselect={false}
              disabled={editing}
              onChange={(v) => v && void changeCurrency(v)}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 4, md: 2 }}>
            <TextInput
              label={t('entry.rate')}
              readOnly
              value={draft.header.rate === null ? '' : format.rate(draft.header.rate)}
              description={rate.data && draft.header.currency !== LOCAL_CURRENCY ? t('entry.rateOf', { date: format.date(rate.data.date) }) : undefined}
              error={problems.rate ? t(problems.rate) : rate.isError ? t('entry.rateFailed') : undefined}
              rightSection={rate.isFetching ? <Loader size={12} /> : undefined}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 4, md: 2 }}>
            <Select
              label={t('entry.vat')}
              data={VAT_RATES.map((v) => ({ value: v, label: `%${v}` }))}
              value={String(draft.header.vatRate)}
              allowDeselect={false}
              disabled={editing}
              onChange={(v) => v !== null && setHeader({ vatRate: Number(v) })}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 6 }}>
            <Textarea
              label={t('entry.description')}
              autosize
              minRows={1}
              maxRows={3}
              value={draft.header.description}
              onChange={(e) => setHeader({ description: e.currentTarget.value })}
            />
          </Grid.Col>
        </Grid>
      </Paper>

      {rate.isError && draft.header.currency !== LOCAL_CURRENCY ? <ErrorAlert error={rate.error} title={t('entry.rateFailed')} /> : null}

      <Group align="flex-end" gap="sm" mb="xs">
        <Select
          w={280}
          label={t('entry.model')}
          placeholder={t('entry.modelPlaceholder')}
          searchable
          selectFirstOptionOnChange
          filter={foldedFilter}
          limit={50}
          data={products.data ?? []}
          value={model}
          nothingFoundMessage={t('entry.nothingFound')}
          error={products.isError ? t('entry.productsFailed') : undefined}
          rightSection={adding || products.isFetching ? <Loader size={12} /> : undefined}
          onChange={(code) => {
            setModel(null);
            if (code) void addRow(code);
          }}
        />
        <Text size="xs" c="gray.8" pb={6}>
          {t('entry.keys.before')} <Kbd size="xs">Tab</Kbd> <Kbd size="xs">Enter</Kbd> <Kbd size="xs">←↑→↓</Kbd> {t('entry.keys.move')} ·{' '}
          <Kbd size="xs">+</Kbd> {t('entry.keys.addColor')}
        </Text>
      </Group>

      {problems.lines || problems.price ? (
        <Text size="sm" c="red.9" mb="xs" role="alert">
          {t((problems.lines ?? problems.price)!)}
        </Text>
      ) : null}

      <OrderGrid
        rows={draft.rows}
        currency={draft.header.currency}
        marks={marks}
        focus={focus}
        onFocused={onFocused}
        onQuantity={(index, size, qty) => {
          setRows((rows) => rows.map((r, i) => (i === index ? { ...r, qty: { ...r.qty, [size]: qty } } : r)));
          const row = draft.rows[index];
          if (row) setMarks((m) => Object.fromEntries(Object.entries(m).filter(([k]) => k !== `${row.key}|${size}`)));
        }}
        onPrice={(index, price) => setRows((rows) => rows.map((r, i) => (i === index ? { ...r, price } : r)))}
        onAddColor={(index) => {
          const row = draft.rows[index];
          if (row) void addRow(row.itemCode);
        }}
        onRemoveRow={(index) => setRows((rows) => rows.filter((_, i) => i !== index))}
      />

      {draft.rows.length === 0 ? (
        <Text size="sm" c="gray.7" mb="sm">
          {t('entry.grid.empty')}
        </Text>
      ) : null}

      <Paper withBorder p="xs" maw={420} ml="auto" aria-label={t('entry.totals.title')} component="section">
        <dl className="totals">
          <dt>{t('entry.totals.quantity')}</dt>
          <dd data-testid="total-quantity">{format.integer(totals.quantity)}</dd>
          <dt>{t('entry.totals.amount')}</dt>
          <dd data-testid="total-amount">{format.amount(totals.amount, draft.header.currency)}</dd>
          <dt>{t('entry.totals.vat', { rate: draft.header.vatRate })}</dt>
          <dd data-testid="total-vat">{format.amount(totals.vat, draft.header.currency)}</dd>
          <dt>{t('entry.totals.total')}</dt>
          <dd data-testid="total-total">{format.amount(totals.total, draft.header.currency)}</dd>
        </dl>
      </Paper>
    </>
  );
}
