import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import ExcelJS from 'exceljs';
import { USERS, apiCall, apiLogin, checkPage, launch, newPage, signIn } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The rows of orders (a long list pads the rows out of view with empty ones).
const ROWS = 'tbody tr[data-order]';
const orderNumbers = (page) => page.locator(ROWS).evaluateAll((rows) => rows.map((r) => r.dataset.order));
const rowCount = (page, n) => page.waitForFunction(([sel, n]) => document.querySelectorAll(sel).length === n, [ROWS, n]);

test('the order list shows the open orders of the markets and its search narrows them', async () => {
  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('navigation', { name: 'Ana menü' }).getByRole('link', { name: 'Sipariş listesi' }).click();
  await page.getByRole('heading', { name: 'Açık siparişler' }).waitFor();
  await page.getByText('1-WS-3-00001', { exact: true }).waitFor();
  const all = await orderNumbers(page);
  assert.ok(all.length > 5, `rows: ${all}`);
  assert.ok(all.includes('1-WS-3-00002'));
  await checkPage(page, 'orders');

  // Turkish letters and case do not matter to the search.
  const search = page.getByRole('searchbox', { name: 'Siparişlerde ara' });
  await search.fill('karaca');
  await page.waitForURL('**/orders?search=karaca');
  await rowCount(page, 1);
  assert.deepEqual(await orderNumbers(page), ['1-WS-3-00002']);
  await page.getByTestId('order-count').getByText('1 sipariş').waitFor();
  await checkPage(page, 'orders-search');

  // A reload keeps the search, which is part of the address.
  await page.reload();
  await rowCount(page, 1);
  assert.equal(await search.inputValue(), 'karaca');

  await search.fill('böyle bir sipariş yok');
  await page.getByText('Aramaya uyan açık sipariş yok.').waitFor();
  assert.equal(await page.title(), 'Açık siparişler · Korvel');

  // From the keyboard: Escape empties the search, / comes back to it.
  await search.press('Escape');
  await page.waitForURL((url) => url.pathname === '/orders' && url.search === '');
  await rowCount(page, all.length);
  await page.locator('body').click({ position: { x: 5, y: 500 } });
  await page.keyboard.press('/');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('type')), 'search');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the export downloads the searched list as a workbook through the signed-in client', async () => {
  const { page, context } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await page.goto('/orders?search=karaca');
  await rowCount(page, 1);
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: "Excel'e aktar" }).click()]);
  assert.match(download.suggestedFilename(), /^siparis_listesi_\d{8}_\d{6}\.xlsx$/);
  // Read as a spreadsheet program reads it: the searched order, with the
  // figures the list shows.
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(await readFile(await download.path()));
  const sheet = workbook.worksheets[0];
  const header = sheet.getRow(1).values.slice(1);
  assert.deepEqual(header.slice(0, 3), ['Sipariş No', 'Tarih', 'Cari Kod']);
  const rows = [];
  sheet.eachRow((row, n) => n > 1 && rows.push(Object.fromEntries(header.map((h, i) => [h, row.getCell(i + 1).value]))));
  const [listed] = await apiCall(await apiLogin(USERS.sales), 'GET', '/api/orders/list?search=karaca');
  assert.equal(rows.length, 1);
  assert.equal(rows[0]['Sipariş No'], listed.OrderNumber);
  assert.equal(rows[0]['Cari Kod'], listed.CurrAccCode);
  assert.equal(rows[0]['PB'], listed.DocCurrencyCode);
  assert.ok(Math.abs(rows[0]['Tutar'] - listed.TotalAmount) < 0.005, `${rows[0]['Tutar']} vs ${listed.TotalAmount}`);
  await context.close();
});

test('a list longer than a page comes page by page as the user scrolls, each order once and in the list order', async () => {
  const whole = (await apiCall(await apiLogin(USERS.sales), 'GET', '/api/orders/list')).map((o) => o.OrderNumber);
  assert.ok(whole.length > 12, `the demo list has ${whole.length} orders`);
  const { page, context, problems } = await newPage(browser);
  // Pages of five, so that the demo list takes several.
  const asked = [];
  await page.route('**/api/orders/list?*', (route) => {
    const url = new URL(route.request().url());
    asked.push(url.searchParams.get('cursor'));
    url.searchParams.set('limit', '5');
    return route.continue({ url: url.toString() });
  });
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await page.setViewportSize({ width: 1440, height: 400 });
  await page.goto('/orders');
  await page.getByTestId('order-count').getByText('İlk', { exact: false }).waitFor();
  assert.equal(asked[0], null, 'the first page has no cursor');

  // From the keyboard: the region scrolls with End, and each time the end
  // comes into view the next page follows, until the list is whole.
  const region = page.getByRole('region', { name: 'Açık siparişler' });
  await region.focus();
  // Only the rows in view are painted: what was seen at each place is
  // gathered by the row's position in the list.
  const seen = [];
  const look = async () => {
    for (const [index, number] of await page.locator(ROWS).evaluateAll((rows) => rows.map((r) => [Number(r.dataset.index), r.dataset.order]))) {
      assert.ok(seen[index] === undefined || seen[index] === number, `row ${index} was ${seen[index]}, now ${number}`);
      seen[index] = number;
    }
  };
  const wholeList = page.getByTestId('order-count').getByText(`${whole.length} sipariş`, { exact: true });
  for (let presses = 0; presses < whole.length && !(await wholeList.isVisible()); presses++) {
    await look();
    await page.keyboard.press('PageDown');
    await page.waitForTimeout(150);
  }
  await wholeList.waitFor();
  await page.keyboard.press('End');
  await page.waitForTimeout(150);
  await look();
  assert.deepEqual(seen, whole);
  assert.equal(asked.length, Math.ceil(whole.length / 5));
  assert.ok(asked.slice(1).every((c) => c && /^[A-Za-z0-9_-]+$/.test(c)), `cursors: ${asked}`);
  assert.deepEqual(problems, []);
  await context.close();
});
