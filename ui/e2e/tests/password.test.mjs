import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { MAIL_DIR, USERS, apiCall, apiLogin, checkPage, launch, newPage, receivedMails, signIn } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const rulesMet = (page) =>
  page.locator('[data-rule]').evaluateAll((items) => Object.fromEntries(items.map((i) => [i.dataset.rule, i.dataset.met === 'true'])));

test('a user with a temporary password changes it first and then lands in the application', async () => {
  const adminToken = await apiLogin(USERS.admin);
  const users = await apiCall(adminToken, 'GET', '/api/users/list?search=mehmet.kaya');
  const user = users.find((u) => u.code === 'mehmet.kaya');
  assert.ok(user, `mehmet.kaya in ${JSON.stringify(users)}`);
  await apiCall(adminToken, 'POST', `/api/users/${user.id}/admin-reset-password`, { password: 'Gecici.Parola1' });

  const { page, context, problems } = await newPage(browser);
  await page.goto('/orders');
  await page.waitForURL('**/login?redirectTo=%2Forders');
  await signIn(page, { username: 'mehmet.kaya', password: 'Gecici.Parola1' });
  await page.waitForURL('**/password-change?redirectTo=%2Forders');
  await page.getByRole('heading', { name: 'Parolanızı değiştirin' }).waitFor();

  // The application stays closed until the change.
  await page.goto('/');
  await page.waitForURL(/\/(login|password-change)/);
  if (new URL(page.url()).pathname === '/login') {
    await signIn(page, { username: 'mehmet.kaya', password: 'Gecici.Parola1' });
    await page.waitForURL('**/password-change');
  }

  const next = page.getByRole('textbox', { name: 'Yeni parola', exact: true });
  await next.fill('yeni');
  assert.deepEqual(await rulesMet(page), { length: false, upper: false, lower: true, digit: false, other: false, max: true });
  await checkPage(page, 'first-change');
  await next.fill('Yeni.Parola2027');
  assert.deepEqual(await rulesMet(page), { length: true, upper: true, lower: true, digit: true, other: true, max: true });
  await page.getByRole('textbox', { name: 'Mevcut parola', exact: true }).fill('Gecici.Parola1');
  await page.getByRole('textbox', { name: 'Yeni parola (tekrar)', exact: true }).fill('Yeni.Parola2027');
  await page.getByRole('button', { name: 'Parolayı değiştir' }).click();

  await page.getByRole('heading', { name: /^(Hoş geldiniz, mehmet\.kaya|Açık siparişler)$/ }).waitFor();
  assert.ok(!new URL(page.url()).pathname.startsWith('/password-change'));
  // The new cookie of the change renews the session on a reload.
  await page.reload();
  await page.getByRole('navigation', { name: 'Ana menü' }).getByRole('link', { name: 'Sipariş listesi' }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();

  // And the new password is the one that signs in.
  await apiLogin({ username: 'mehmet.kaya', password: 'Yeni.Parola2027' });
});

test('a reset link shows the rules as they are met and refuses a dead link with our message', async () => {
  const { page, context } = await newPage(browser);
  await page.goto(`/password-reset/${'0'.repeat(64)}`);
  await page.getByRole('heading', { name: 'Yeni parola belirleyin' }).waitFor();
  const next = page.getByRole('textbox', { name: 'Yeni parola', exact: true });
  await next.fill('ABCDEFGH');
  assert.deepEqual(await rulesMet(page), { length: true, upper: true, lower: false, digit: false, other: false, max: true });

  // The page refuses what the service would refuse, before sending it.
  await page.getByRole('button', { name: 'Parolayı kaydet' }).click();
  await page.getByText('Parola kuralların hepsini sağlamalı').waitFor();

  await next.fill('Yeni.Parola2026');
  await page.getByRole('textbox', { name: 'Yeni parola (tekrar)', exact: true }).fill('Yeni.Parola2026');
  await page.getByRole('button', { name: 'Parolayı kaydet' }).click();
  const alert = page.getByRole('alert');
  await alert.getByText('Bağlantı geçersiz ya da süresi dolmuş.', { exact: false }).waitFor();
  assert.match(await alert.getByTestId('error-detail').innerText(), /^Sistemin iletisi: \S/);
  await checkPage(page, 'password-reset');
  await context.close();
});

test('a user without a password gets a reset link by mail from the administrator, sets one and signs in', { skip: !MAIL_DIR && 'no Graph stand-in' }, async () => {
  const admin = await newPage(browser);
  const user = await newPage(browser);
  try {
    const { page } = admin;
    await signIn(page, USERS.admin);
    await page.getByRole('heading', { name: 'Hoş geldiniz, admin' }).waitFor();
    await page.goto('/admin/users?search=selin');
    await page.getByRole('link', { name: 'selin.koc' }).click();
    await page.getByRole('heading', { name: 'Kullanıcı: selin.koc' }).waitFor();
    await page.getByText('henüz parolası yok', { exact: false }).waitFor();
    const before = receivedMails().length;
    await page.getByRole('button', { name: 'Sıfırlama bağlantısı gönder' }).click();
    const dialog = page.getByRole('dialog', { name: 'Sıfırlama bağlantısı gönderilsin mi?' });
    await dialog.getByText('selin.koc@varnetekstil.com.tr', { exact: false }).waitFor();
    await checkPage(page, 'admin-user-mail');
    await dialog.getByRole('button', { name: 'Gönder' }).click();
    await page.getByText('Bağlantı selin.koc@varnetekstil.com.tr adresine gönderildi.').waitFor();

    // The mail as the Graph stand-in took it, and the link in it.
    let mail;
    for (let i = 0; i < 50 && !mail; i++) {
      mail = receivedMails().slice(before).find((m) => m.to.includes('selin.koc@varnetekstil.com.tr'));
      if (!mail) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(mail, 'the reset mail reached the stand-in');
    const link = mail.html.match(/href="([^"]*\/password-reset\/[^"]+)"/)?.[1];
    assert.ok(link?.startsWith(process.env.KORVEL_E2E_ORIGIN), `a link to this front-end: ${link}`);

    await user.page.goto(link);
    await user.page.getByRole('heading', { name: 'Yeni parola belirleyin' }).waitFor();
    await user.page.getByRole('textbox', { name: 'Yeni parola', exact: true }).fill('Selin.Koc2027');
    await user.page.getByRole('textbox', { name: 'Yeni parola (tekrar)', exact: true }).fill('Selin.Koc2027');
    await user.page.getByRole('button', { name: 'Parolayı kaydet' }).click();
    await user.page.getByText('Parolanız kaydedildi.', { exact: false }).waitFor();
    await user.page.getByRole('link', { name: 'Giriş sayfasına git' }).click();
    await signIn(user.page, { username: 'selin.koc', password: 'Selin.Koc2027' });
    await user.page.getByRole('heading', { name: 'Hoş geldiniz, selin.koc' }).waitFor();
    assert.deepEqual(admin.problems.concat(user.problems), []);
  } finally {
    await admin.context.close();
    await user.context.close();
  }
});
