import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { USERS, apiLogin, checkPage, launch, newPage, signIn } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const userIdOf = (token) => JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString()).id;

test('a variant the catalogue does not have is marked on its cell with the service message, and nothing is saved', async () => {
  const userId = userIdOf(await apiLogin(USERS.sales));
  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await page.goto('/orders/new');
  await page.getByRole('heading', { name: 'Yeni sipariş' }).waitFor();

  // A draft kept from before the size XXXL left the catalogue.
  const draft = {
    version: 1,
    header: { customerCode: 'IST 1003', customerType: 3, customerName: 'BOĞAZİÇİ KONFEKSİYON', orderDate: '2027-01-04', deliveryDate: '2027-02-01', currency: 'TRY', rate: 1, description: 'Eski taslak', vatRate: 10 },
    rows: [{ key: 'VR25Y-GML-001|BYZ|', itemCode: 'VR25Y-GML-001', colorCode: 'BYZ', colorDescription: 'BEYAZ', dim2: '', sizes: ['M', 'XXXL'], qty: { M: 5, XXXL: 3 }, price: 790 }],
  };
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [`korvel-order-draft:${userId}:new`, JSON.stringify(draft)]);
  await page.reload();
  await page.getByText('Kaydedilmemiş taslağınız geri yüklendi.', { exact: false }).waitFor();

  const writes = [];
  page.on('request', (r) => r.method() === 'POST' && r.url().includes('/api/order/') && writes.push(new URL(r.url()).pathname));
  await page.getByRole('button', { name: 'Kaydet' }).click();
  const refused = page.getByRole('textbox', { name: /^BYZ .*beden XXXL,/ });
  await page.waitForFunction((el) => el.getAttribute('aria-invalid') === 'true', await refused.elementHandle());
  await page.getByTestId('cell-VR25Y-GML-001|BYZ||XXXL').getByText('prItemVariant’ta yok').waitFor();
  assert.equal(await page.getByRole('textbox', { name: /^BYZ .*beden M,/ }).getAttribute('aria-invalid'), null);
  await page.getByRole('alert').filter({ hasText: 'Bazı satırlar kabul edilmedi' }).waitFor();
  assert.deepEqual(writes, ['/api/order/validate']);
  await checkPage(page, 'new-order-refused');

  // Correcting the cell clears its mark; the draft still holds everything.
  await refused.fill('');
  assert.equal(await refused.getAttribute('aria-invalid'), null);
  await page.reload();
  assert.equal(await page.getByRole('textbox', { name: /^BYZ .*beden M,/ }).inputValue(), '5');
  assert.equal(await page.getByLabel('Açıklama').inputValue(), 'Eski taslak');
  assert.deepEqual(problems, []);
  await context.close();
});
