import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { USERS, apiCall, apiLogin, checkPage, launch, newPage, signIn } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The rows painted (a long list pads the rows out of view with empty ones).
const ROWS = 'tbody tr[data-code]';
const codes = (page) => page.locator(ROWS).evaluateAll((rows) => rows.map((r) => r.dataset.code));
const rowsAre = (page, expected) =>
  page.waitForFunction(([sel, expected]) => JSON.stringify([...document.querySelectorAll(sel)].map((r) => r.dataset.code)) === JSON.stringify(expected), [ROWS, expected]);

test('a finance clerk finds accounts and customers of the markets by any part of them, Turkish letters or not', async () => {
  const token = await apiLogin(USERS.finance);
  const accounts = await apiCall(token, 'GET', '/api/accounts');
  const customers = await apiCall(token, 'GET', '/api/customer-list');
  assert.ok(accounts.length > 5 && customers.length > 5, `${accounts.length} accounts, ${customers.length} customers`);

  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.finance);
  const menu = page.getByRole('navigation', { name: 'Ana menü' });
  await menu.getByText('Finans', { exact: true }).waitFor();
  await menu.getByRole('link', { name: 'Cari ve müşteriler' }).click();
  await page.getByRole('heading', { name: 'Cari hesaplar ve müşteriler' }).waitFor();

  // The accounts first, in the service's order.
  await rowsAre(page, accounts.map((a) => a.account_code));
  await page.getByTestId('list-count').getByText(`${accounts.length} / ${accounts.length} cari hesap`).waitFor();
  await checkPage(page, 'finance-customers');

  const search = page.getByRole('searchbox', { name: 'Listede ara' });
  await search.fill('cankaya');
  await rowsAre(page, ['ANK 2001']);
  await page.waitForURL('**/finance/customers?search=cankaya');
  await checkPage(page, 'finance-customers-search');
  await search.fill('böyle bir cari yok');
  await page.getByText('Aramaya uyan cari hesap yok.').waitFor();

  // The customer list, searched by its market; the search stays as the
  // list changes, and both are in the address.
  await search.fill('İZMİR');
  await page.getByRole('tab', { name: 'Müşteri listesi' }).click();
  const izmir = customers.filter((c) => c.Piyasa === 'İZMİR').map((c) => c.Cari_Kod);
  assert.ok(izmir.length >= 2, `customers of İzmir: ${izmir}`);
  await rowsAre(page, izmir);
  await page.getByTestId('list-count').getByText(`${izmir.length} / ${customers.length} müşteri`).waitFor();
  const row = page.locator(`${ROWS}[data-code="${izmir[0]}"]`);
  const first = customers.find((c) => c.Cari_Kod === izmir[0]);
  for (const value of [first.Cari_Ad, first.Musteri_Ana_Grubu, first.Musteri_Temsilcisi, first.Ulke, first.Doviz_Cinsi]) {
    await row.getByRole('cell', { name: value, exact: true }).waitFor();
  }
  await checkPage(page, 'finance-customer-list');
  await page.reload();
  await rowsAre(page, izmir);
  assert.equal(await search.inputValue(), 'İZMİR');
  assert.equal(new URL(page.url()).searchParams.get('list'), 'customers');

  // Escape empties the search; the code opens the account's statement.
  await search.press('Escape');
  await rowsAre(page, customers.map((c) => c.Cari_Kod));
  await page.getByRole('link', { name: 'IST 1002', exact: true }).click();
  await page.getByRole('heading', { name: 'Cari hesap ekstresi' }).waitFor();
  await page.getByTestId('statement-heading').getByText('IST 1002 — KARACA GİYİM A.Ş.').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});
