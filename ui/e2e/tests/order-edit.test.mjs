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

// What a save may change besides what the user typed.
const STAMPS = ['LastUpdatedUserName', 'LastUpdatedDate'];
const withoutStamps = (o) => Object.fromEntries(Object.entries(o).filter(([k]) => !STAMPS.includes(k)));
const AMOUNTS = ['DocAmount', 'LocalAmount', 'TaxBase', 'VatAmount', 'NetAmount', 'Qty1'];

test('a stored order opened from the list changes on the grid exactly where the user changed it', async () => {
  const token = await apiLogin(USERS.sales);
  const body = {
    header: { CurrAccTypeCode: 3, CurrAccCode: 'IST 1003', OrderDate: '2027-01-04', OrderTime: '09:15:00', DocCurrencyCode: 'USD', Description: 'Düzenlenecek sipariş', InternalDescription: '' },
    lines: [
      ['BYZ', 'S', 5],
      ['BYZ', 'M', 8],
      ['MAV', 'M', 4],
    ].map(([color, size, qty], i) => ({
      clientKey: `l${i}`,
      ItemTypeCode: 1,
      ItemCode: 'VR25Y-GML-001',
      ColorCode: color,
      ItemDim1Code: size,
      Qty1: qty,
      Price: 18.5,
      VatRate: 10,
      DocCurrencyCode: 'USD',
      DeliveryDate: '2027-02-15 00:00:00',
      LineDescription: 'ilk',
    })),
  };
  const created = await apiCall(token, 'POST', '/api/order/create', body);
  const before = await apiCall(token, 'GET', `/api/order/get/${created.orderID}`);

  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await page.goto(`/orders?search=${encodeURIComponent(created.orderNumber)}`);
  await page.getByRole('link', { name: created.orderNumber }).click();
  await page.getByRole('heading', { name: `Sipariş ${created.orderNumber}` }).waitFor();
  const cell = page.getByRole('textbox', { name: /^BYZ .*beden M,/ });
  assert.equal(await cell.inputValue(), '8');
  await page.getByTestId('total-quantity').getByText('17').waitFor();
  await checkPage(page, 'order-edit');
  await page.setViewportSize({ width: 1024, height: 768 });
  await checkPage(page, 'order-edit-1024');
  await page.setViewportSize({ width: 1440, height: 900 });

  await cell.fill('11');
  await page.getByRole('button', { name: 'Kaydet' }).click();
  await page.getByText(`Sipariş ${created.orderNumber} güncellendi.`).waitFor();

  const after = await apiCall(token, 'GET', `/api/order/get/${created.orderID}`);
  assert.deepEqual(withoutStamps(after.header), withoutStamps(before.header));
  assert.equal(after.lines.length, before.lines.length);
  for (const [i, line] of after.lines.entries()) {
    const was = before.lines[i];
    assert.equal(line.OrderLineID, was.OrderLineID);
    const changed = line.ColorCode === 'BYZ' && line.ItemDim1Code === 'M';
    const keep = changed ? (o) => Object.fromEntries(Object.entries(withoutStamps(o)).filter(([k]) => !AMOUNTS.includes(k))) : withoutStamps;
    assert.deepEqual(keep(line), keep(was), `line ${line.ItemDim1Code} ${line.ColorCode}`);
    assert.equal(line.Qty1, changed ? 11 : was.Qty1);
  }

  // The order form opens from the order as a document of its own.
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.getByRole('button', { name: 'Sipariş formu (PDF)' }).click()]);
  await popup.waitForURL(/^blob:/);
  assert.deepEqual(problems, []);
  await context.close();
});
