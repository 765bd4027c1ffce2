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

test('the buttons of an order follow the grants: no saving without order:update, no form without order:export, no new order without order:insert', async () => {
  const adminToken = await apiLogin(USERS.admin);
  const [user] = (await apiCall(adminToken, 'GET', '/api/users/list?search=ayse.demir')).filter((u) => u.code === 'ayse.demir');
  const overrides = (list) => apiCall(adminToken, 'POST', `/api/users/${user.id}/permissions`, list);
  await overrides(['update', 'export', 'insert'].map((action) => ({ module: 'order', action, allowed: false })));
  const { page, context } = await newPage(browser);
  try {
    await signIn(page, USERS.sales);
    await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
    await page.goto('/orders/3f6c2a10-5b7e-4c1d-9a2e-000000000001');
    await page.getByRole('heading', { name: 'Sipariş 1-WS-3-00001' }).waitFor();
    await page.getByRole('button', { name: 'Taslağı at' }).waitFor();
    for (const name of ['Kaydet', 'Kontrol et', 'Sipariş formu (PDF)']) assert.equal(await page.getByRole('button', { name }).count(), 0, name);
    await page.goto('/orders/new');
    await page.getByRole('heading', { name: 'Yetkiniz yok' }).waitFor();
  } finally {
    await overrides([]);
    await context.close();
  }
  // The grants are back before the next test signs in.
  const sales = await apiLogin(USERS.sales);
  let back = false;
  for (let i = 0; i < 100 && !back; i++) {
    const pairs = await apiCall(sales, 'GET', '/api/permissions/effective');
    back = pairs.filter((p) => p.module === 'order').every((p) => p.allowed);
  }
  assert.ok(back, 'the grants of ayse.demir are back');
});
