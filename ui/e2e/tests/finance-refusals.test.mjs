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

test('another market’s account, from a shared link, is refused in our words with the service text beneath; no PDF without finance:export', async () => {
  // ayse.demir works the markets IST and ANK; İzmir's customer is not hers.
  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await page.goto(`/finance/statements?account=${encodeURIComponent('IZM 3001')}`);
  const alert = page.getByRole('alert').filter({ hasText: 'Bu cari hesap sizin piyasalarınızda değil ya da ERP’de bulunmuyor.' });
  await alert.waitFor();
  assert.equal(await alert.getByTestId('error-detail').innerText(), 'Sistemin iletisi: Cari bulunamadı: IZM 3001');
  // The link's account stays in the picker, to be changed from there.
  assert.equal(await page.getByRole('textbox', { name: 'Cari hesap', exact: true }).inputValue(), 'IZM 3001');
  // Statements are hers to read, their documents are not (her department
  // withholds finance:export).
  for (const name of ['Ekstre (PDF)', 'Özet ekstre (PDF)']) assert.equal(await page.getByRole('button', { name, exact: true }).count(), 0, name);
  await checkPage(page, 'finance-statement-other-market');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a date the service refuses gets our sentence, with the service text beneath', async () => {
  const { page, context, problems } = await newPage(browser);
  // The page sends only calendar days; a day that slipped past it on the
  // way is what the service would refuse.
  await page.route('**/api/statements?*', (route) => {
    const url = new URL(route.request().url());
    url.searchParams.set('startdate', '2026-02-30');
    return route.continue({ url: url.toString() });
  });
  await signIn(page, USERS.finance);
  await page.getByRole('heading', { name: 'Hoş geldiniz, zeynep.arslan' }).waitFor();
  await page.goto(`/finance/statements?account=${encodeURIComponent('IST 1002')}&from=2026-02-01&to=2026-03-31`);
  const alert = page.getByRole('alert').filter({ hasText: 'Sistem seçilen tarihleri kabul etmedi.' });
  await alert.waitFor();
  const detail = await alert.getByTestId('error-detail').innerText();
  assert.match(detail, /^Sistemin iletisi: Error fetching statements: .*2026-02-30/);
  await checkPage(page, 'finance-statement-date-refused');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a sales user without finance rights has no Finans menu and is refused the statement page', async () => {
  const adminToken = await apiLogin(USERS.admin);
  const [user] = (await apiCall(adminToken, 'GET', '/api/users/list?search=ayse.demir')).filter((u) => u.code === 'ayse.demir');
  const overrides = (list) => apiCall(adminToken, 'POST', `/api/users/${user.id}/permissions`, list);
  await overrides([
    { module: 'finance', action: 'view', allowed: false },
    { module: 'customer', action: 'view', allowed: false },
  ]);
  const { page, context, problems } = await newPage(browser);
  try {
    await signIn(page, USERS.sales);
    await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
    const menu = page.getByRole('navigation', { name: 'Ana menü' });
    await menu.getByRole('link', { name: 'Sipariş listesi' }).waitFor();
    assert.equal(await menu.getByText('Finans', { exact: true }).count(), 0);
    for (const name of ['Cari ve müşteriler', 'Cari hesap ekstresi']) assert.equal(await menu.getByRole('link', { name }).count(), 0, name);
    await page.goto('/finance/statements?account=IST+1002');
    await page.getByRole('heading', { name: 'Yetkiniz yok' }).waitFor();
    await checkPage(page, 'finance-statements-refused');
    await page.goto('/finance/customers');
    await page.getByRole('heading', { name: 'Yetkiniz yok' }).waitFor();
    assert.deepEqual(problems, []);
  } finally {
    await overrides([]);
    await context.close();
  }
  // The grants are back before the next test signs in.
  const sales = await apiLogin(USERS.sales);
  let back = false;
  for (let i = 0; i < 100 && !back; i++) {
    const pairs = await apiCall(sales, 'GET', '/api/permissions/effective');
    back = ['finance', 'customer'].every((module) => pairs.some((p) => p.module === module && p.action === 'view' && p.allowed));
  }
  assert.ok(back, 'the grants of ayse.demir are back');
});
