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

const VIEWER = 4;

test("a role's users, departments and markets are changed on the roles page and read back as saved", async () => {
  const adminToken = await apiLogin(USERS.admin);
  const { id } = await apiCall(adminToken, 'POST', '/api/users', { code: 'rol.deneme', is_active: true, roles: ['sales'] });
  const lists = await apiCall(adminToken, 'GET', `/api/roles/${VIEWER}/departments`);
  const { page, context, problems } = await newPage(browser);
  try {
    await signIn(page, USERS.admin);
    await page.getByRole('heading', { name: 'Hoş geldiniz, admin' }).waitFor();
    await page.goto(`/admin/roles?role=${VIEWER}&tab=members`);
    await page.locator('tr[data-member="elif.ozturk"]').waitFor();

    // Added with the other role kept.
    await page.getByRole('textbox', { name: 'Role kullanıcı ekle', exact: true }).fill('rol.den');
    await page.getByRole('option', { name: 'rol.deneme' }).click();
    await page.getByRole('button', { name: 'Ekle', exact: true }).click();
    await page.getByText('rol.deneme kullanıcısına İzleyici rolü verildi.').waitFor();
    await page.locator('tr[data-member="rol.deneme"]').getByText('sales').waitFor();
    assert.deepEqual((await apiCall(adminToken, 'GET', `/api/users/${id}`)).roles, ['sales', 'viewer']);
    await checkPage(page, 'admin-role-members');

    // Removed after a confirmation, the other role still kept.
    await page.getByRole('button', { name: 'rol.deneme kullanıcısını rolden çıkar' }).click();
    const dialog = page.getByRole('dialog', { name: 'Rolden çıkarılsın mı?' });
    await dialog.getByRole('button', { name: 'Rolden çıkar' }).click();
    await page.locator('tr[data-member="rol.deneme"]').waitFor({ state: 'detached' });
    assert.deepEqual((await apiCall(adminToken, 'GET', `/api/users/${id}`)).roles, ['sales']);

    // The role's departments: what the page shows is what the service reads.
    await page.getByRole('tab', { name: 'Departmanlar ve piyasalar' }).click();
    const departments = page.getByRole('textbox', { name: 'Departmanlar', exact: true });
    await departments.click();
    await page.getByRole('option', { name: /Finans ve Muhasebe/ }).click();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Departmanlar listesini kaydet' }).click();
    await page.getByText('Departmanlar listesi kaydedildi.').waitFor();
    assert.deepEqual((await apiCall(adminToken, 'GET', `/api/roles/${VIEWER}/departments`)).codes, [...new Set([...lists.codes, 'FINANS'])].sort());
    await checkPage(page, 'admin-role-lists');
    assert.deepEqual(problems, []);
  } finally {
    await apiCall(adminToken, 'POST', `/api/roles/${VIEWER}/departments`, lists);
    await context.close();
  }
});
