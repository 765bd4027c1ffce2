import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { USERS, checkPage, launch, newPage, signIn } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const orderNumbers = (page) => page.locator('tbody tr td:first-child').allInnerTexts();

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
  await page.waitForFunction(() => document.querySelectorAll('tbody tr').length === 1);
  assert.deepEqual(await orderNumbers(page), ['1-WS-3-00002']);
  await page.getByTestId('order-count').getByText('1 sipariş').waitFor();
  await checkPage(page, 'orders-search');

  // A reload keeps the search, which is part of the address.
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('tbody tr').length === 1);
  assert.equal(await search.inputValue(), 'karaca');

  await search.fill('böyle bir sipariş yok');
  await page.getByText('Aramaya uyan açık sipariş yok.').waitFor();
  assert.equal(await page.title(), 'Açık siparişler · Korvel');

  // From the keyboard: Escape empties the search, / comes back to it.
  await search.press('Escape');
  await page.waitForURL((url) => url.pathname === '/orders' && url.search === '');
  await page.waitForFunction((n) => document.querySelectorAll('tbody tr').length === n, all.length);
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
  await page.waitForFunction(() => document.querySelectorAll('tbody tr').length === 1);
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: "Excel'e aktar" }).click()]);
  assert.match(download.suggestedFilename(), /^siparis_listesi_\d{8}_\d{6}\.xlsx$/);
  const bytes = await readFile(await download.path());
  assert.equal(bytes.subarray(0, 2).toString(), 'PK', 'an XLSX file is a zip archive');
  await context.close();
});
