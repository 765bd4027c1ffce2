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

// Every menu entry with the pair that opens it (as the front-end maps
// pages to routes); the admin-only one needs the administrator role too.
const MENU = [
  ['Yeni sipariş', 'order|insert'],
  ['Sipariş listesi', 'order|view'],
  ['Kapanmaya hazır', 'order|update'],
  ['Cari ve müşteriler', 'customer|view'],
  ['Cari hesap ekstresi', 'finance|view'],
  ['Kullanıcılar', 'user|view'],
  ['İşlem kayıtları', 'user|view'],
  ['Roller ve yetkiler', 'user|update'],
  ['Deneme e-postası', 'user|insert'],
];
const VIEWER = 4;
const menu = (page) => page.getByRole('navigation', { name: 'Ana menü' });
const shownEntries = async (page) => {
  const names = new Set(MENU.map(([name]) => name));
  return (await menu(page).getByRole('link').allInnerTexts()).map((s) => s.trim()).filter((s) => names.has(s));
};
const pickMulti = async (page, label, option) => {
  await page.getByRole('textbox', { name: label, exact: true }).click();
  await page.getByRole('option', { name: option }).click();
  await page.keyboard.press('Escape');
};
const cell = (page, code, action) => page.getByRole('combobox', { name: new RegExp(`\\(${code}\\) · ${action}$`) });

test('an administrator creates a user with a role, department and market, gives a first password, and sees which level decides', async () => {
  const adminToken = await apiLogin(USERS.admin);
  const admin = await newPage(browser);
  const user = await newPage(browser);
  try {
    // Created on the page, with its assignments picked from the look-ups.
    const { page } = admin;
    await signIn(page, USERS.admin);
    await menu(page).getByRole('link', { name: 'Kullanıcılar' }).click();
    await page.getByRole('link', { name: 'Yeni kullanıcı' }).click();
    await page.getByRole('heading', { name: 'Yeni kullanıcı' }).waitFor();
    await page.getByRole('textbox', { name: 'Kullanıcı adı', exact: true }).fill('deniz.yildiz');
    await page.getByRole('textbox', { name: 'Ad soyad', exact: true }).fill('Deniz Yıldız');
    await page.getByRole('textbox', { name: 'E-posta', exact: true }).fill('deniz.yildiz@example.com');
    await pickMulti(page, 'Roller', /viewer|İzleyici/);
    await pickMulti(page, 'Departmanlar', /Yönetim/);
    await pickMulti(page, 'Piyasalar', /İstanbul|IST/);
    await checkPage(page, 'admin-new-user');
    await page.getByRole('button', { name: 'Kaydet' }).click();
    await page.getByRole('heading', { name: 'Kullanıcı: deniz.yildiz' }).waitFor();
    const id = Number(new URL(page.url()).pathname.split('/').pop());
    const stored = await apiCall(adminToken, 'GET', `/api/users/${id}`);
    assert.deepEqual(
      [stored.roles, stored.departments.map((d) => d.code), stored.piyasalar.map((p) => p.code), stored.is_active],
      [['viewer'], ['YONETIM'], ['IST'], true],
    );
    await page.getByText('henüz parolası yok', { exact: false }).waitFor();

    // The first password: the administrator's reset, after a confirmation.
    await page.getByRole('button', { name: 'Parolayı sıfırla' }).click();
    const dialog = page.getByRole('dialog', { name: 'Parola sıfırlansın mı?' });
    await dialog.getByLabel('Geçici parola').fill('Gecici.Deniz2027');
    await checkPage(page, 'admin-user-reset');
    await dialog.getByRole('button', { name: 'Parolayı sıfırla' }).click();
    await page.getByText('deniz.yildiz kullanıcısının parolası sıfırlandı.').waitFor();

    // Export comes from the viewer role's grant in YONETIM.
    await page.getByRole('tab', { name: 'Geçerli yetkiler' }).click();
    const exportRow = page.locator('tr[data-pair="order|export"]');
    await exportRow.getByText('Rolün departmandaki yetkisi').waitFor();
    await exportRow.getByText('İzin').waitFor();
    await checkPage(page, 'admin-user-effective');

    // An override refusing it decides instead, and the page says so.
    await page.getByRole('tab', { name: 'Yetki istisnaları' }).click();
    await cell(page, 'order', 'export').selectOption('deny');
    await page.getByText('1 değişiklik').waitFor();
    await checkPage(page, 'admin-user-overrides');
    await page.getByRole('button', { name: 'Yetkileri kaydet' }).click();
    await page.getByText('Yetkiler kaydedildi.').waitFor();
    await page.getByRole('tab', { name: 'Geçerli yetkiler' }).click();
    await exportRow.getByText('Kullanıcı istisnası').waitFor();
    await exportRow.getByText('Ret').waitFor();

    // The new user: the forced change, then exactly the menus the grants allow.
    await signIn(user.page, { username: 'deniz.yildiz', password: 'Gecici.Deniz2027' });
    await user.page.waitForURL('**/password-change');
    await user.page.getByRole('textbox', { name: 'Mevcut parola', exact: true }).fill('Gecici.Deniz2027');
    await user.page.getByRole('textbox', { name: 'Yeni parola', exact: true }).fill('Deniz.Yildiz2027');
    await user.page.getByRole('textbox', { name: 'Yeni parola (tekrar)', exact: true }).fill('Deniz.Yildiz2027');
    await user.page.getByRole('button', { name: 'Parolayı değiştir' }).click();
    await user.page.getByRole('heading', { name: 'Hoş geldiniz, deniz.yildiz' }).waitFor();
    const allowed = new Set((await apiCall(adminToken, 'GET', `/api/users/${id}/permissions/effective`)).filter((p) => p.allowed).map((p) => `${p.module}|${p.action}`));
    const expected = MENU.filter(([, pair]) => allowed.has(pair)).map(([name]) => name);
    assert.deepEqual(expected, ['Sipariş listesi', 'Cari ve müşteriler', 'Cari hesap ekstresi'], 'a viewer reads orders, customers and statements');
    await menu(user.page).getByRole('link', { name: 'Sipariş listesi' }).waitFor();
    assert.deepEqual(await shownEntries(user.page), expected);
    await menu(user.page).getByRole('link', { name: 'Sipariş listesi' }).click();
    await user.page.getByRole('heading', { name: 'Açık siparişler' }).waitFor();
    assert.equal(await user.page.getByRole('button', { name: "Excel'e aktar" }).count(), 0, 'the override refused the export');
    await checkPage(user.page, 'viewer-orders');

    // The administrator refuses the role's order view on the roles page:
    // the service refuses the user's next call within its cache bound, and
    // the menu goes when the user comes back to the window.
    const userToken = await apiLogin({ username: 'deniz.yildiz', password: 'Deniz.Yildiz2027' });
    await page.goto(`/admin/roles?role=${VIEWER}`);
    await cell(page, 'order', 'view').selectOption('deny');
    await checkPage(page, 'admin-roles');
    await page.getByRole('button', { name: 'Yetkileri kaydet' }).click();
    await page.getByText('Yetkiler kaydedildi.').waitFor();
    const saved = Date.now();
    let status = 200;
    while (status !== 403 && Date.now() - saved < 5_000) {
      status = (await fetch(`${process.env.KORVEL_E2E_ORIGIN}/api/orders/list?limit=1`, { headers: { Authorization: `Bearer ${userToken}` } })).status;
    }
    assert.equal(status, 403);
    assert.ok(Date.now() - saved <= 1_500, `refused ${Date.now() - saved} ms after the save`);
    await user.page.evaluate(() => {
      window.dispatchEvent(new Event('blur'));
      window.dispatchEvent(new Event('focus'));
    });
    await user.page.getByRole('heading', { name: 'Yetkiniz yok' }).waitFor();
    await menu(user.page).getByRole('link', { name: 'Sipariş listesi' }).waitFor({ state: 'detached' });
    assert.deepEqual(admin.problems.concat(user.problems), []);
  } finally {
    // The viewer role is the demo's; its grant goes back as it was.
    await apiCall(adminToken, 'POST', `/api/roles/${VIEWER}/permissions`, [{ module: 'order', action: 'view', allowed: true }]);
    await admin.context.close();
    await user.context.close();
  }
});
