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

test('a reload keeps the session through the refresh cookie; logout ends it for good', async () => {
  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  const menu = page.getByRole('navigation', { name: 'Ana menü' });
  await menu.getByRole('link', { name: 'Sipariş listesi' }).click();
  await page.getByRole('heading', { name: 'Açık siparişler' }).waitFor();

  // The token is in memory only: nothing of it in the page's storage.
  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
  assert.ok(!stored.includes('eyJ'), `no token in storage: ${stored}`);

  await page.reload();
  await page.getByRole('heading', { name: 'Açık siparişler' }).waitFor();
  assert.equal(new URL(page.url()).pathname, '/orders');

  await page.getByRole('button', { name: 'Kullanıcı menüsü: ayse.demir' }).click();
  await page.getByRole('menuitem', { name: 'Çıkış yap' }).click();
  await page.waitForURL('**/login');
  const cookies = await context.cookies();
  assert.equal(cookies.find((c) => c.name === 'mk_refresh'), undefined, 'the refresh cookie is cleared');

  await page.reload();
  await page.getByRole('heading', { name: 'Oturum aç' }).waitFor();
  await page.goto('/orders');
  await page.waitForURL('**/login?redirectTo=%2Forders');
  await page.getByText('Devam etmek için giriş yapın', { exact: false }).waitFor();
  await checkPage(page, 'login-after-logout');

  // Signing in again leads to the page that was asked for.
  await signIn(page, USERS.sales);
  await page.waitForURL('**/orders');
  await page.getByRole('heading', { name: 'Açık siparişler' }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('two tabs share one session: the second tab renews nothing on its own, a logout in one ends both', async () => {
  const { page, context } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  const refreshes = [];
  context.on('request', (r) => {
    if (r.url().endsWith('/api/auth/refresh')) refreshes.push(r.url());
  });

  const second = await context.newPage();
  await second.goto('/orders');
  await second.getByRole('heading', { name: 'Açık siparişler' }).waitFor();
  assert.equal(refreshes.length, 1, 'the new tab renewed once, with the cookie of the login');

  await page.getByRole('button', { name: 'Kullanıcı menüsü: ayse.demir' }).click();
  await page.getByRole('menuitem', { name: 'Çıkış yap' }).click();
  await page.waitForURL('**/login');
  await second.waitForURL('**/login');
  await context.close();
});

// The access token runs out after 15 minutes; here the service's answer to
// one call is made a 401 as it then is.
async function refuseOnce(page, pathname) {
  let refused = false;
  await page.route(`**${pathname}*`, async (route) => {
    if (refused) return route.continue();
    refused = true;
    await route.fulfill({ status: 401, contentType: 'text/plain; charset=utf-8', body: 'token is expired\n' });
  });
}

test('a call refused for an expired token is sent again after one renewal by the cookie', async () => {
  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  const before = (await context.cookies()).find((c) => c.name === 'mk_refresh')?.value;
  const refreshes = [];
  page.on('request', (r) => r.url().endsWith('/api/auth/refresh') && refreshes.push(r));
  await refuseOnce(page, '/api/orders/list');

  await page.getByRole('navigation', { name: 'Ana menü' }).getByRole('link', { name: 'Sipariş listesi' }).click();
  await page.getByText('1-WS-3-00001', { exact: true }).waitFor();
  assert.equal(refreshes.length, 1);
  const after = (await context.cookies()).find((c) => c.name === 'mk_refresh')?.value;
  assert.ok(after && after !== before, 'the renewal spent the cookie and set the next one');

  // The next cookie is the one a reload renews with.
  await page.reload();
  await page.getByText('1-WS-3-00001', { exact: true }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('when the renewal fails too, sign-in comes back to the page the user was on', async () => {
  const { page, context } = await newPage(browser);
  await signIn(page, USERS.sales);
  await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
  await context.clearCookies();
  await refuseOnce(page, '/api/orders/list');

  await page.getByRole('navigation', { name: 'Ana menü' }).getByRole('link', { name: 'Sipariş listesi' }).click();
  await page.waitForURL('**/login?redirectTo=%2Forders');
  await page.getByText('Devam etmek için giriş yapın', { exact: false }).waitFor();
  await signIn(page, USERS.sales);
  await page.waitForURL('**/orders');
  await page.getByText('1-WS-3-00001', { exact: true }).waitFor();
  await context.close();
});
