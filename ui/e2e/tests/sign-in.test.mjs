import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { ORIGIN, USERS, checkPage, launch, newPage, signIn } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const menu = (page) => page.getByRole('navigation', { name: 'Ana menü' });

test('a sales user signs in and sees the order desk but no administration', async () => {
  const { page, context, problems } = await newPage(browser);
  await page.goto('/');
  await page.waitForURL('**/login');
  await checkPage(page, 'login');
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await menu(page).getByRole('link', { name: 'Sipariş listesi' }).waitFor();
  await menu(page).getByRole('link', { name: 'Yeni sipariş' }).waitFor();
  for (const name of ['Kullanıcılar', 'İşlem kayıtları', 'Roller ve yetkiler', 'Deneme e-postası']) {
    assert.equal(await menu(page).getByRole('link', { name }).count(), 0, `${name} is not offered to sales`);
  }
  await checkPage(page, 'home-sales');

  // The administration's page, reached by its address, shows the refusal.
  await page.goto('/admin/users');
  await page.getByRole('heading', { name: 'Yetkiniz yok' }).waitFor();
  await checkPage(page, 'refusal');

  await menu(page).getByRole('link', { name: 'Yeni sipariş' }).click();
  await page.getByRole('heading', { name: 'Yeni sipariş' }).waitFor();
  await checkPage(page, 'new-order');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the administrator sees the administration entries, the role assignments among them', async () => {
  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.admin);
  await page.getByRole('heading', { name: 'Hoş geldiniz, admin' }).waitFor();
  for (const name of ['Sipariş listesi', 'Yeni sipariş', 'Kullanıcılar', 'İşlem kayıtları', 'Roller ve yetkiler', 'Deneme e-postası']) {
    await menu(page).getByRole('link', { name }).waitFor();
  }
  await checkPage(page, 'home-admin');
  await menu(page).getByRole('link', { name: 'Kullanıcılar' }).click();
  await page.getByRole('heading', { name: 'Kullanıcılar' }).waitFor();
  await checkPage(page, 'admin-users');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a wrong password shows our message with the service\'s text beneath it', async () => {
  const { page, context } = await newPage(browser);
  await signIn(page, { username: USERS.sales.username, password: 'Yanlis.Parola1' });
  const alert = page.getByRole('alert');
  await alert.getByText('Kullanıcı adı veya parola hatalı.').waitFor();
  const detail = await alert.getByTestId('error-detail').innerText();
  assert.match(detail, /^Sistemin iletisi: \S/, 'the service\'s own text is shown as detail');
  assert.equal(new URL(page.url()).pathname, '/login');
  await checkPage(page, 'login-refused');
  await context.close();
});

test('the language switch turns the shell to English and back', async () => {
  const { page, context } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await page.getByRole('button', { name: 'Kullanıcı menüsü: ayse.demir' }).click();
  await page.getByRole('menuitem', { name: 'English' }).click();
  await page.getByRole('heading', { name: 'Welcome, ayse.demir' }).waitFor();
  await page.getByRole('navigation', { name: 'Main menu' }).getByRole('link', { name: 'Order list' }).waitFor();
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  await checkPage(page, 'home-english');
  await page.getByRole('button', { name: 'User menu: ayse.demir' }).click();
  await page.getByRole('menuitem', { name: 'Türkçe' }).click();
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await context.close();
});

test('after too many failed attempts the sign-in says to wait, with how long', async () => {
  // The service answers 429 for a name after 10 failures from one address.
  const username = 'olmayan.kullanici';
  for (let i = 0; i < 10; i++) {
    const res = await fetch(`${ORIGIN}/api/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username, password: `Yanlis.${i}` }),
    });
    assert.equal(res.status, 401, await res.text());
  }
  const { page, context } = await newPage(browser);
  await signIn(page, { username, password: 'Yanlis.Son1' });
  const alert = page.getByRole('alert');
  await alert.getByText('Çok fazla başarısız deneme yapıldı.', { exact: false }).waitFor();
  await alert.getByText(/^\d+ saniye sonra tekrar deneyebilirsiniz\.$/).waitFor();
  await checkPage(page, 'login-throttled');
  await context.close();
});

test('an unreachable service is said so on the sign-in page, with the browser\'s reason', async () => {
  const { page, context } = await newPage(browser);
  await page.route('**/api/**', (route) => route.abort('connectionrefused'));
  await page.goto('/orders');
  await page.waitForURL('**/login?redirectTo=%2Forders');
  await page.getByRole('alert').getByText('Sunucuya ulaşılamıyor.', { exact: false }).waitFor();

  await signIn(page, USERS.sales);
  const alert = page.getByRole('alert');
  await alert.getByText('Sunucuya ulaşılamıyor.', { exact: false }).waitFor();
  assert.match(await alert.getByTestId('error-detail').innerText(), /^Sistemin iletisi: \S/);
  await checkPage(page, 'login-unreachable');
  await context.close();
});
