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

test('grants taken away while the page is open: a refused action and a return to the window read them again', async () => {
  const adminToken = await apiLogin(USERS.admin);
  const [user] = (await apiCall(adminToken, 'GET', '/api/users/list?search=burak.sahin')).filter((u) => u.code === 'burak.sahin');
  assert.ok(user, 'the demo user burak.sahin');
  const overrides = (list) => apiCall(adminToken, 'POST', `/api/users/${user.id}/permissions`, list);
  await overrides([]);

  const { page, context } = await newPage(browser);
  try {
    await signIn(page, { username: 'burak.sahin', password: 'Satis.Burak2026' });
    await page.getByRole('heading', { name: 'Hoş geldiniz, burak.sahin' }).waitFor();
    await page.goto('/orders');
    const exportButton = page.getByRole('button', { name: "Excel'e aktar" });
    await exportButton.waitFor();

    // The export is taken away: the click is refused with our message, and
    // the button goes because the grants were read again.
    await overrides([{ module: 'order', action: 'export', allowed: false }]);
    await exportButton.click();
    await page.getByText('Sipariş listesi dışa aktarılamadı.').waitFor();
    await page.getByText('Bu işlem için yetkiniz yok.', { exact: false }).waitFor();
    await exportButton.waitFor({ state: 'detached' });

    // The order list is taken away too: coming back to the window shows
    // the refusal and the menu loses the entry.
    await overrides([
      { module: 'order', action: 'export', allowed: false },
      { module: 'order', action: 'view', allowed: false },
    ]);
    // (The user worked in another program: the window lost the focus.)
    await page.evaluate(() => {
      window.dispatchEvent(new Event('blur'));
      window.dispatchEvent(new Event('focus'));
    });
    await page.getByRole('heading', { name: 'Yetkiniz yok' }).waitFor();
    const menu = page.getByRole('navigation', { name: 'Ana menü' });
    await menu.getByRole('link', { name: 'Sipariş listesi' }).waitFor({ state: 'detached' });
    await menu.getByRole('link', { name: 'Yeni sipariş' }).waitFor();
    await checkPage(page, 'orders-refused');
  } finally {
    await overrides([]);
    await context.close();
  }
});
