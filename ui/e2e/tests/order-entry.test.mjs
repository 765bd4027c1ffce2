import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { USERS, apiCall, apiLogin, checkPage, launch, newPage, signIn, pickOption } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const MODEL = 'VR25Y-GML-001';

// Picks an option of a searchable select from the keyboard: type, Enter.
test('a new order of two colours is typed on the grid from the keyboard, saved, and stored as typed', async () => {
  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('navigation', { name: 'Ana menü' }).getByRole('link', { name: 'Yeni sipariş' }).click();
  await page.getByRole('heading', { name: 'Yeni sipariş' }).waitFor();

  // The customer is found by name; its currency (USD) and the day rate follow.
  await pickOption(page, 'Müşteri', 'boğaziçi');
  assert.equal(await page.getByRole('textbox', { name: 'Müşteri', exact: true }).inputValue(), 'IST 1003 — BOĞAZİÇİ KONFEKSİYON');
  await page.getByLabel('Termin tarihi').fill('01.03.2027');
  await page.getByLabel('Açıklama').fill('Klavyeden girilen sipariş');
  const rate = page.getByRole('textbox', { name: 'Kur', exact: true });
  await page.waitForFunction((el) => /\d/.test(el.value), await rate.elementHandle());
  assert.equal(await page.getByRole('textbox', { name: 'Döviz', exact: true }).inputValue(), 'USD');

  // The model from the keyboard; the first colour's first size takes the focus.
  await pickOption(page, 'Model', 'GML-001');
  const first = page.getByRole('textbox', { name: /^AMAV .*beden XS, stok/ });
  await first.waitFor();
  await page.waitForFunction(() => document.activeElement?.classList.contains('grid-cell'));
  assert.deepEqual(
    await page.locator(`[data-testid="model-${MODEL}"] thead th`).allInnerTexts(),
    ['Renk', 'XS', 'S', 'M', 'L', 'XL', 'XXL', 'Adet', 'Fiyat (USD)', 'Tutar', 'İşlemler'],
    'sizes in size order',
  );

  // AMAV: XS 4, S 6 (Tab), M skipped with the arrow, L 8 (Enter).
  await page.keyboard.type('4');
  await page.keyboard.press('Tab');
  await page.keyboard.type('6');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.type('8');
  await page.keyboard.press('Enter');
  // + adds the next colour (BYZ) and moves to its first size.
  await page.keyboard.press('+');
  await page.getByRole('textbox', { name: /^BYZ .*beden XS/ }).waitFor();
  await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label')?.startsWith('BYZ'));
  await page.keyboard.press('ArrowRight');
  await page.keyboard.type('12');
  await page.keyboard.press('Enter');
  await page.keyboard.type('12');
  // Up goes back to AMAV at the same size: M, which was left empty.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.type('3');

  await page.getByTestId('total-quantity').getByText('45').waitFor();
  const price = Number((await page.getByRole('textbox', { name: /^AMAV .*fiyatı$/ }).inputValue()).replace(',', '.'));
  assert.ok(price > 0, 'the list price in USD');
  // A price of our own for BYZ, typed with a point: shown with the comma
  // the totals use.
  const own = Math.round((price + 1) * 100) / 100;
  const byzPrice = page.getByRole('textbox', { name: /^BYZ .*fiyatı$/ });
  await byzPrice.fill('');
  await byzPrice.pressSequentially(String(own));
  assert.equal(await byzPrice.inputValue(), String(own).replace('.', ','));
  await checkPage(page, 'new-order');

  await page.getByRole('button', { name: 'Kaydet' }).click();
  const saved = page.getByRole('link', { name: /numaralı siparişi aç$/ });
  await saved.waitFor();
  const number = (await saved.innerText()).split(' ')[0];
  const id = decodeURIComponent((await saved.getAttribute('href')).split('/').pop());
  await checkPage(page, 'new-order-saved');

  const token = await apiLogin(USERS.sales);
  const order = await apiCall(token, 'GET', `/api/order/get/${encodeURIComponent(id)}`);
  assert.equal(order.header.OrderNumber, number);
  assert.equal(order.header.CurrAccCode, 'IST 1003');
  assert.equal(order.header.DocCurrencyCode, 'USD');
  assert.equal(order.header.Description, 'Klavyeden girilen sipariş');
  const lines = order.lines.map((l) => [l.ColorCode, l.ItemDim1Code, l.Qty1, l.Price, l.VatRate, l.DeliveryDate.slice(0, 10)]);
  assert.deepEqual(lines, [
    ['AMAV', 'XS', 4, price, 10, '2027-03-01'],
    ['AMAV', 'S', 6, price, 10, '2027-03-01'],
    ['AMAV', 'M', 3, price, 10, '2027-03-01'],
    ['AMAV', 'L', 8, price, 10, '2027-03-01'],
    ['BYZ', 'S', 12, own, 10, '2027-03-01'],
    ['BYZ', 'M', 12, own, 10, '2027-03-01'],
  ]);
  assert.ok(order.lines.every((l) => l.ItemCode === MODEL));

  // Saved: the draft is gone, a reload shows an empty order.
  await page.reload();
  await page.getByText('Henüz satır yok: bir model seçin.').waitFor();
  await page.goto(`/orders/${encodeURIComponent(id)}`);
  await page.getByRole('heading', { name: `Sipariş ${number}` }).waitFor();
  assert.equal(await page.getByRole('textbox', { name: /^BYZ .*beden M,/ }).inputValue(), '12');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the page checks the dates and the quantities before anything is sent', async () => {
  const { page, context } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await page.goto('/orders/new');
  await page.getByRole('heading', { name: 'Yeni sipariş' }).waitFor();
  const sent = [];
  page.on('request', (r) => r.method() === 'POST' && r.url().includes('/api/order/') && sent.push(r.url()));
  await pickOption(page, 'Müşteri', 'IST 1003');
  // Typed short, day first: written out in full once the field is left.
  await page.getByLabel('Sipariş tarihi').fill('10.2.27');
  await page.getByLabel('Sipariş tarihi').press('Tab');
  assert.equal(await page.getByLabel('Sipariş tarihi').inputValue(), '10.02.2027');
  await page.getByLabel('Termin tarihi').fill('01.02.2027');
  await page.getByRole('button', { name: 'Kaydet' }).click();
  await page.getByText('Termin, sipariş tarihinden önce olamaz').waitFor();
  await page.getByText('En az bir hücreye adet girin').waitFor();
  await checkPage(page, 'new-order-checks');
  // The calendar under a date field, for whoever picks with the mouse.
  await page.getByLabel('Termin tarihi').click();
  await page.getByRole('button', { name: 'Sonraki ay' }).waitFor();
  await checkPage(page, 'new-order-calendar');
  await page.keyboard.press('Escape');
  assert.deepEqual(sent, []);
  await context.close();
});
