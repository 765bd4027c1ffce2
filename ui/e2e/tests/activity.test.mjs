import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { MAIL_DIR, USERS, WAIT, apiCall, apiLogin, checkPage, launch, newPage, pickOption, receivedMails, signIn } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const rows = (page) => page.locator('tbody tr[data-created]');
const createdTimes = (page) => rows(page).evaluateAll((trs) => trs.map((tr) => tr.dataset.created));
const countText = (page) => page.getByTestId('activity-count');
const details = (page) => page.getByRole('dialog', { name: 'Kayıt ayrıntıları' });

// The log is written by a worker a moment after the answer: waits until the
// service lists at least `atLeast` entries for the filters, and gives the count.
async function logged(token, query, atLeast) {
  const deadline = Date.now() + WAIT;
  for (;;) {
    const { total } = await apiCall(token, 'GET', `/api/activity-logs?limit=1&${new URLSearchParams(query)}`);
    if (total >= atLeast) return total;
    if (Date.now() > deadline) throw new Error(`${JSON.stringify(query)}: ${total} entries, not ${atLeast}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The list shows what the address asks for, with the service's count.
async function listed(page, total) {
  await countText(page).filter({ hasText: new RegExp(`^${total.toLocaleString('tr-TR')} kayıt`) }).waitFor();
  await page.waitForLoadState('networkidle');
}

const flip = (value) => value !== true;

test('permission changes are listed newest first under their category and target, each with its details, in pages that stay put', async () => {
  const token = await apiLogin(USERS.admin);
  const [user] = (await apiCall(token, 'GET', '/api/users/list?search=zeynep.arslan')).filter((u) => u.code === 'zeynep.arslan');
  assert.ok(user, 'the demo user zeynep.arslan');
  const [role] = (await apiCall(token, 'GET', '/api/roles')).filter((r) => r.code === 'viewer');
  assert.ok(role, 'the demo role viewer');

  // Two saves of the user's overrides and two of the role's grants, each
  // changing order:export, so that each leaves an entry.
  const overrides = (await apiCall(token, 'GET', `/api/users/${user.id}/permissions`)).map(({ module, action, allowed }) => ({ module, action, allowed }));
  const others = overrides.filter((o) => !(o.module === 'order' && o.action === 'export'));
  const userFirst = flip(overrides.find((o) => o.module === 'order' && o.action === 'export')?.allowed);
  const grants = await apiCall(token, 'GET', `/api/roles/${role.id}/permissions`);
  const roleFirst = flip(grants?.find((g) => g.module === 'order' && g.action === 'export')?.allowed);
  const userTarget = `/api/users/${user.id}/`;
  const roleTarget = `/api/roles/${role.id}/`;
  const userEntries = { action_category: 'permission', action_target: userTarget };
  const roleEntries = { action_category: 'role_permission', action_target: roleTarget };
  const userBefore = await logged(token, userEntries, 0);
  const roleBefore = await logged(token, roleEntries, 0);
  for (const allowed of [userFirst, !userFirst]) {
    await apiCall(token, 'POST', `/api/users/${user.id}/permissions`, [...others, { module: 'order', action: 'export', allowed }]);
  }
  for (const allowed of [roleFirst, !roleFirst]) {
    await apiCall(token, 'POST', `/api/roles/${role.id}/permissions`, [{ module: 'order', action: 'export', allowed }]);
  }
  const userTotal = await logged(token, userEntries, userBefore + 2);
  const roleTotal = await logged(token, roleEntries, roleBefore + 2);

  const { page, context, problems } = await newPage(browser);
  try {
    await signIn(page, USERS.admin);
    await page.getByRole('heading', { name: 'Hoş geldiniz, admin' }).waitFor();
    await page.getByRole('navigation', { name: 'Ana menü' }).getByRole('link', { name: 'İşlem kayıtları' }).click();
    await page.getByRole('heading', { name: 'İşlem kayıtları' }).waitFor();
    await countText(page).waitFor();
    // Day first, in the page's language.
    assert.match(await rows(page).first().locator('button[data-open]').innerText(), /^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d$/);
    await checkPage(page, 'activity');

    // A role is found by its code too and filters by it; the failures of the
    // sales users (the demo's refused export among them).
    await pickOption(page, 'Rol', 'sales');
    await pickOption(page, 'Sonuç', 'Başarısız');
    await page.waitForURL((url) => url.searchParams.get('role') === 'sales' && url.searchParams.get('success') === 'false');
    await listed(page, await logged(token, { role_code: 'sales', success: 'false' }, 1));
    for (const row of await rows(page).all()) {
      assert.equal(await row.locator('td').nth(7).innerText(), 'sales');
      assert.equal(await row.locator('td').nth(4).innerText(), 'Başarısız');
    }
    await page.getByRole('button', { name: 'Süzgeçleri temizle' }).click();
    await page.waitForURL((url) => url.search === '');
    await page.waitForFunction((input) => input.value === '', await page.getByRole('textbox', { name: 'Rol', exact: true }).elementHandle());

    // The user's overrides: chosen from the categories and typed as the target.
    await pickOption(page, 'Kategori', 'Kullanıcı yetkileri');
    await page.getByRole('textbox', { name: 'Hedef', exact: true }).fill(userTarget);
    await page.waitForURL((url) => url.searchParams.get('category') === 'permission' && url.searchParams.get('target') === userTarget);
    await listed(page, userTotal);
    await checkPage(page, 'activity-user-permissions');

    // The newest first: the second save, then the first. Down goes from
    // row to row, Enter opens one.
    await rows(page).nth(0).locator('button[data-open]').focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    const drawer = details(page);
    const changes = drawer.getByRole('region', { name: 'Sonraki durum / değişiklikler' });
    await changes.filter({ hasText: `"after": ${userFirst},` }).waitFor();
    await drawer.getByRole('button', { name: '↑ Daha yeni kayıt' }).click();
    await changes.filter({ hasText: `"after": ${!userFirst},` }).waitFor();
    await drawer.getByText('Kullanıcı istisnaları değişti (user_permission_change)').waitFor();
    await drawer.getByRole('cell', { name: 'zeynep.arslan', exact: true }).waitFor();
    // Laid out to be read, not the one line the service keeps.
    assert.match(await changes.innerText(), /^\{\n {2}"changes": \[\n {4}\{\n/);
    assert.match(await drawer.getByRole('region', { name: 'Önceki durum' }).innerText(), /"permissions": \[/);
    await checkPage(page, 'activity-details');
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'hidden' });

    // The filters are the address: a reload shows the same entries.
    const shown = await createdTimes(page);
    await page.reload();
    await listed(page, userTotal);
    assert.deepEqual(await createdTimes(page), shown);
    assert.equal(await page.getByRole('textbox', { name: 'Hedef', exact: true }).inputValue(), userTarget);
    assert.equal(await page.getByRole('textbox', { name: 'Kategori', exact: true }).inputValue(), 'Kullanıcı yetkileri');

    // The role's grants, from a shared link.
    await page.goto(`/admin/activity?${new URLSearchParams({ category: 'role_permission', target: roleTarget })}`);
    await listed(page, roleTotal);
    for (const [index, after] of [[0, !roleFirst], [1, roleFirst]]) {
      await rows(page).nth(index).locator('button[data-open]').click();
      await details(page).getByText('Rol yetkileri değişti (role_permission_change)').waitFor();
      await details(page).getByRole('region', { name: 'Sonraki durum / değişiklikler' }).filter({ hasText: `"after": ${after},` }).waitFor();
      await page.keyboard.press('Escape');
      await details(page).waitFor({ state: 'hidden' });
    }

    // Paging: more than a page of requests to one path.
    const path = `/api/users/${user.id}/permissions`;
    const requests = { action_category: 'nav', action_target: path };
    const start = await logged(token, requests, 0);
    for (let i = start; i < 55; i++) await apiCall(token, 'GET', path);
    const total = await logged(token, requests, 55);
    await page.goto(`/admin/activity?${new URLSearchParams({ category: 'nav', target: path })}`);
    await listed(page, total);
    const pages = Math.ceil(total / 50);
    await page.getByTestId('activity-page').filter({ hasText: `Sayfa 1 / ${pages}` }).waitFor();
    assert.ok(await page.getByRole('button', { name: '← Önceki sayfa' }).isDisabled());
    const firstPage = await createdTimes(page);
    assert.equal(firstPage.length, 50);

    // A request made meanwhile does not push the pages along: they hold
    // what was there when paging began.
    await apiCall(token, 'GET', path);
    await logged(token, requests, total + 1);
    await page.getByRole('button', { name: 'Sonraki sayfa →' }).press('Enter');
    await page.getByTestId('activity-page').filter({ hasText: `Sayfa 2 / ${pages}` }).waitFor();
    await page.waitForURL((url) => url.searchParams.get('page') === '2' && url.searchParams.get('until') === firstPage[0]);
    await listed(page, total);
    const secondPage = await createdTimes(page);
    assert.equal(secondPage.length, Math.min(50, total - 50));
    assert.ok(secondPage.every((c) => !firstPage.includes(c) && Date.parse(c) <= Date.parse(firstPage.at(-1))), 'page 2 continues where page 1 ended');
    await page.getByTestId('activity-pinned').waitFor();
    await checkPage(page, 'activity-page-2');

    await page.getByRole('button', { name: '← Önceki sayfa' }).click();
    await page.getByTestId('activity-page').filter({ hasText: `Sayfa 1 / ${pages}` }).waitFor();
    await listed(page, total);
    assert.deepEqual(await createdTimes(page), firstPage);

    // Refresh lets the newer entries in.
    await page.getByRole('button', { name: 'Yenile' }).click();
    await listed(page, total + 1);
    await page.getByTestId('activity-pinned').waitFor({ state: 'detached' });
    assert.equal(new URL(page.url()).searchParams.get('until'), null);
    assert.deepEqual(problems, []);
  } finally {
    await apiCall(token, 'POST', `/api/users/${user.id}/permissions`, overrides);
    await context.close();
  }
});

test('a sales user has neither the activity log nor the test mail', async () => {
  const { page, context } = await newPage(browser);
  try {
    await signIn(page, USERS.sales);
    await page.getByRole('heading', { name: 'Hoş geldiniz, ayse.demir' }).waitFor();
    const menu = page.getByRole('navigation', { name: 'Ana menü' });
    await menu.getByRole('link', { name: 'Sipariş listesi' }).waitFor();
    assert.equal(await menu.getByRole('link', { name: 'İşlem kayıtları' }).count(), 0);
    assert.equal(await menu.getByRole('link', { name: 'Deneme e-postası' }).count(), 0);
    await page.goto('/admin/activity');
    await page.getByRole('heading', { name: 'Yetkiniz yok' }).waitFor();
    await checkPage(page, 'activity-refused');
    await page.goto('/admin/test-mail');
    await page.getByRole('heading', { name: 'Yetkiniz yok' }).waitFor();
  } finally {
    await context.close();
  }
});

test('a test mail goes out from the page and reaches the mail folder; a refusal shows our sentence and the service text', { skip: !MAIL_DIR && 'no Graph stand-in beside the service' }, async () => {
  const { page, context, problems } = await newPage(browser);
  try {
    await signIn(page, USERS.admin);
    await page.getByRole('heading', { name: 'Hoş geldiniz, admin' }).waitFor();
    await page.getByRole('navigation', { name: 'Ana menü' }).getByRole('link', { name: 'Deneme e-postası' }).click();
    await page.getByRole('heading', { name: 'Deneme e-postası' }).waitFor();
    const to = page.getByRole('textbox', { name: 'Alıcının e-posta adresi' });
    const before = receivedMails().length;

    // What cannot be an address is not sent.
    await page.getByRole('button', { name: 'Gönder' }).click();
    await page.getByText('Bir e-posta adresi yazın').waitFor();
    await to.fill('ops.check');
    await to.press('Enter');
    await page.getByText('Geçerli bir e-posta adresi yazın').waitFor();
    await checkPage(page, 'test-mail');
    assert.equal(receivedMails().length, before);

    const address = `e2e.${Date.now()}@example.com`;
    await to.fill(address);
    await to.press('Enter');
    const sent = page.getByRole('status').filter({ hasText: `Deneme e-postası ${address} adresine gönderildi` });
    await sent.waitFor();
    assert.equal(await sent.getByTestId('mail-answer').innerText(), 'Sistemin iletisi: Mail gönderildi');
    await checkPage(page, 'test-mail-sent');
    const mail = receivedMails().find((m) => m.to.includes(address));
    assert.ok(mail, `a mail to ${address} in ${MAIL_DIR}`);
    assert.deepEqual(mail.to, [address]);
    assert.equal(mail.subject, 'Korvel Test Mail');
    assert.match(mail.html, /Test mail başarılı/);

    // Graph refusing the mail: the service answers 500 with its reason.
    await page.route('**/api/test-mail', (route) =>
      route.fulfill({ status: 500, contentType: 'text/plain; charset=utf-8', body: 'graph send mail failed: 401 Unauthorized\n' }),
    );
    await to.press('Enter');
    const alert = page.getByRole('alert').filter({ hasText: 'Deneme e-postası gönderilemedi.' });
    await alert.getByText('Sunucuda bir hata oluştu.', { exact: false }).waitFor();
    assert.equal(await alert.getByTestId('error-detail').innerText(), 'Sistemin iletisi: graph send mail failed: 401 Unauthorized');
    await checkPage(page, 'test-mail-failed');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
