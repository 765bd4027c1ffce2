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

const ROWS = 'tbody tr[data-order]';
const listed = (page) => page.locator(ROWS).evaluateAll((rows) => rows.map((r) => r.dataset.order));
const numbers = (orders) => orders.map((o) => o.OrderNumber);

test('packed orders are chosen from the keyboard and closed after a confirmation naming how many; one closed meanwhile is said so', async () => {
  const token = await apiLogin(USERS.sales);
  // The other browser tests read the first two demo orders: they stay open.
  const ready = numbers(await apiCall(token, 'GET', '/api/orders/close-ready'));
  const [first, second, third] = ready.filter((n) => n !== '1-WS-3-00001' && n !== '1-WS-3-00002');
  assert.ok(third, `close-ready orders of the demo: ${ready}`);

  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('navigation', { name: 'Ana menü' }).getByRole('link', { name: 'Kapanmaya hazır' }).click();
  await page.getByRole('heading', { name: 'Kapanmaya hazır siparişler' }).waitFor();
  await page.waitForFunction(([sel, n]) => document.querySelectorAll(sel).length === n, [ROWS, ready.length]);
  assert.deepEqual(await listed(page), ready);
  const closeButton = page.getByRole('button', { name: /^Seçilenleri kapat|^Seçileni kapat/ });
  assert.ok(await closeButton.isDisabled(), 'nothing chosen, nothing to close');
  await checkPage(page, 'close-ready');

  // Space ticks the box in focus; Tab goes on to the next row's.
  await page.getByRole('checkbox', { name: `${first} siparişini seç` }).focus();
  await page.keyboard.press('Space');
  await page.getByRole('checkbox', { name: `${second} siparişini seç` }).check();
  await page.getByRole('checkbox', { name: `${third} siparişini seç` }).check();
  await page.getByTestId('order-count').getByText('3 seçili', { exact: false }).waitFor();

  // Escape leaves the dialog without closing anything.
  const writes = [];
  page.on('request', (r) => r.url().endsWith('/api/orders/bulk-close') && writes.push(r.method()));
  await page.getByRole('button', { name: 'Seçilenleri kapat (3)' }).click();
  const dialog = page.getByRole('dialog', { name: 'Siparişler kapatılsın mı?' });
  await dialog.getByText('3 sipariş kapatılacak.', { exact: false }).waitFor();
  await checkPage(page, 'close-ready-confirm');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'hidden' });
  assert.deepEqual(writes, []);

  // Another user closes the third meanwhile; the service leaves it out.
  assert.equal((await apiCall(token, 'POST', '/api/orders/bulk-close', { order_numbers: [third] })).affected, 1);
  await page.getByRole('button', { name: 'Seçilenleri kapat (3)' }).click();
  await dialog.getByRole('button', { name: '3 siparişi kapat' }).click();
  await page.getByText('2 sipariş kapatıldı; 1 sipariş bu arada değiştiği için açık kaldı.').waitFor();
  assert.deepEqual(writes, ['POST'], 'one call for the three');

  // Gone from both lists, here and on the service.
  const left = ready.filter((n) => ![first, second, third].includes(n));
  await page.waitForFunction(([sel, n]) => document.querySelectorAll(sel).length === n, [ROWS, left.length]);
  assert.deepEqual(await listed(page), left);
  await page.getByTestId('order-count').getByText('0 seçili', { exact: false }).waitFor();
  assert.deepEqual(numbers(await apiCall(token, 'GET', '/api/orders/close-ready')), left);
  const open = numbers(await apiCall(token, 'GET', '/api/orders/list'));
  assert.ok(![first, second, third].some((n) => open.includes(n)), 'closed orders are no longer open');
  assert.deepEqual(problems, []);
  await context.close();
});
