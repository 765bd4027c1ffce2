import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { USERS, checkPage, launch, newPage, signIn } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// What the order list says when its call fails: our sentence, and the
// service's own text beneath it where there was one.
const FAILURES = [
  { name: '500', status: 500, body: 'Sipariş listesi alınamadı\n', sentence: 'Sunucuda bir hata oluştu.', detail: 'Sipariş listesi alınamadı' },
  { name: '503', status: 503, body: 'Service Unavailable\n', sentence: 'Sistem şu anda yoğun.', detail: 'Service Unavailable' },
  { name: '403', status: 403, body: 'forbidden\n', sentence: 'Bu işlem için yetkiniz yok.', detail: 'forbidden' },
  { name: 'unreachable', abort: 'connectionrefused', sentence: 'Sunucuya ulaşılamıyor.', detail: null /* the browser's own reason, whatever it says */ },
];

test('a failed order list says what happened in our words, with the service text beneath', async () => {
  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  for (const failure of FAILURES) {
    await page.route('**/api/orders/list?*', (route) =>
      failure.abort ? route.abort(failure.abort) : route.fulfill({ status: failure.status, contentType: 'text/plain; charset=utf-8', body: failure.body }),
    );
    await page.goto('/orders');
    const alert = page.getByRole('alert').filter({ hasText: failure.sentence });
    await alert.waitFor();
    if (failure.detail) assert.equal(await alert.getByTestId('error-detail').innerText(), `Sistemin iletisi: ${failure.detail}`, failure.name);
    // The page around it stays usable: the search and the menu are there.
    await page.getByRole('searchbox', { name: 'Siparişlerde ara' }).waitFor();
    if (failure.name === '500') await checkPage(page, 'orders-failed');
    await page.unrouteAll();
  }
  // And once the service answers again, so does the page.
  await page.reload();
  await page.getByText('1-WS-3-00001', { exact: true }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});
