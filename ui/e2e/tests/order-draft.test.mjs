import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { USERS, checkPage, launch, newPage, signIn, pickOption } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

test('what was typed survives a failed save and a reload, until the draft is discarded', async () => {
  const { page, context } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await page.goto('/orders/new');
  await pickOption(page, 'Müşteri', 'ank 2001');
  await page.getByLabel('Termin tarihi').fill('01.04.2027');
  await page.getByLabel('Açıklama').fill('Yarım kalan sipariş');
  await pickOption(page, 'Model', 'pnt-001');
  const cell = page.getByRole('textbox', { name: /^ANT .*beden 40,/ });
  await cell.fill('7');
  await page.keyboard.press('+');
  await page.getByRole('textbox', { name: /^LCV .*beden 38,/ }).waitFor();
  await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label')?.startsWith('LCV'));
  await page.keyboard.type('2');

  // The service cannot be reached when the order is sent.
  await page.route('**/api/order/create', (route) => route.abort('connectionrefused'));
  await page.getByRole('button', { name: 'Kaydet' }).click();
  await page.getByRole('alert').filter({ hasText: 'Sipariş kaydedilemedi.' }).waitFor();
  await page.getByText('Sunucuya ulaşılamıyor', { exact: false }).first().waitFor();
  await checkPage(page, 'new-order-failed');

  await page.reload();
  await page.getByText('Kaydedilmemiş taslağınız geri yüklendi.', { exact: false }).waitFor();
  assert.equal(await page.getByRole('textbox', { name: 'Müşteri', exact: true }).inputValue(), 'ANK 2001 — ÇANKAYA ERKEK GİYİM');
  assert.equal(await page.getByLabel('Termin tarihi').inputValue(), '01.04.2027');
  assert.equal(await page.getByLabel('Açıklama').inputValue(), 'Yarım kalan sipariş');
  assert.equal(await cell.inputValue(), '7');
  assert.equal(await page.getByRole('textbox', { name: /^LCV .*beden 38,/ }).inputValue(), '2');
  await page.getByTestId('total-quantity').getByText('9').waitFor();
  await checkPage(page, 'new-order-restored');

  // Another user of the same browser does not see it.
  const keys = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('korvel-order-draft:')));
  assert.equal(keys.length, 1);
  assert.ok(!(await page.evaluate(() => JSON.stringify(localStorage))).includes('eyJ'), 'no token in storage');

  await page.getByRole('button', { name: 'Taslağı at' }).click();
  await page.getByText('Henüz satır yok: bir model seçin.').waitFor();
  await page.reload();
  await page.getByText('Henüz satır yok: bir model seçin.').waitFor();
  assert.equal(await page.getByLabel('Açıklama').inputValue(), '');
  await context.close();
});

test('a session that ends while an order is typed comes back to it after sign-in, with everything typed', async () => {
  const { page, context } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await page.goto('/orders/new');
  await pickOption(page, 'Müşteri', 'ank 2001');
  await page.getByLabel('Termin tarihi').fill('03.05.2027');
  await page.getByLabel('Açıklama').fill('Oturum biterken yazılan');
  await pickOption(page, 'Model', 'pnt-001');
  const cell = page.getByRole('textbox', { name: /^ANT .*beden 40,/ });
  await cell.fill('11');

  // The access token has expired and the refresh cookie is gone too (the
  // login ended elsewhere): the save is refused and cannot be renewed.
  await context.clearCookies();
  await page.route('**/api/order/validate', (route) => route.fulfill({ status: 401, contentType: 'text/plain; charset=utf-8', body: 'token is expired\n' }));
  await page.getByRole('button', { name: 'Kaydet' }).click();
  await page.waitForURL('**/login?redirectTo=%2Forders%2Fnew');
  await page.getByText('Devam etmek için giriş yapın', { exact: false }).waitFor();
  await page.unrouteAll();

  await signIn(page, USERS.sales);
  await page.waitForURL('**/orders/new');
  await page.getByText('Kaydedilmemiş taslağınız geri yüklendi.', { exact: false }).waitFor();
  assert.equal(await page.getByRole('textbox', { name: 'Müşteri', exact: true }).inputValue(), 'ANK 2001 — ÇANKAYA ERKEK GİYİM');
  assert.equal(await page.getByLabel('Termin tarihi').inputValue(), '03.05.2027');
  assert.equal(await page.getByLabel('Açıklama').inputValue(), 'Oturum biterken yazılan');
  assert.equal(await cell.inputValue(), '11');
  await context.close();
});
