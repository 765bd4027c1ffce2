// What every browser test needs: the service's origin (started by run.mjs),
// headless Debian Chromium through playwright-core, axe on every page, and
// a screenshot of each page under the screenshot folder.
import { existsSync, readFileSync, readdirSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const require = createRequire(import.meta.url);
const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export const ORIGIN = process.env.KORVEL_E2E_ORIGIN ?? '';
export const SHOTS = process.env.KORVEL_E2E_SHOTS ?? path.resolve('build/browser');
export const CHROMIUM = process.env.KORVEL_E2E_CHROMIUM ?? '/usr/bin/chromium';
export const WAIT = 20_000;
// The Graph stand-in's mail folder (run.mjs), empty when there is none.
export const MAIL_DIR = process.env.KORVEL_E2E_MAIL_DIR ?? '';

export const USERS = {
  sales: { username: 'ayse.demir', password: 'Satis.Ayse2026' },
  admin: { username: 'admin', password: 'Demo.Admin2026' },
  // Finance and Accounting, every market: statements and their documents.
  finance: { username: 'zeynep.arslan', password: 'Finans.Zeynep2026' },
};

export async function launch() {
  assert.ok(ORIGIN, 'KORVEL_E2E_ORIGIN is not set: run the browser tests through e2e/run.mjs');
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-dev-shm-usage'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}

// A fresh browser profile (its own cookies) with a page at 1440×900.
export async function newPage(browser, { locale = 'tr-TR' } = {}) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale, baseURL: ORIGIN, acceptDownloads: true });
  context.setDefaultTimeout(WAIT);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  return { context, page, problems };
}

// axe on the page as it is now, at 1440×900 and again at 1024×768: no
// serious or critical violation at either size, and a picture of each for
// whoever reads the run (NAME.png, NAME-1024x768.png). The page is left at
// the size it had.
export async function checkPage(page, name) {
  await page.waitForLoadState('networkidle');
  // A dialog fading in has its colours half-way: axe reads them once every
  // transition has ended.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
  await page.addScriptTag({ content: AXE_SOURCE });
  mkdirSync(SHOTS, { recursive: true });
  const size = page.viewportSize();
  for (const [suffix, viewport] of [['', size], ['-1024x768', { width: 1024, height: 768 }]]) {
    if (viewport !== size) await page.setViewportSize(viewport);
    const result = await page.evaluate(async () => {
      // eslint-disable-next-line no-undef
      const r = await axe.run(document, { resultTypes: ['violations'] });
      return r.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.slice(0, 5).map((n) => `${n.target.join(' ')}: ${n.failureSummary ?? ''}`) }));
    });
    await page.screenshot({ path: path.join(SHOTS, `${name}${suffix}.png`) });
    const grave = result.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(grave, [], `axe on ${name} at ${viewport.width}×${viewport.height} (${page.url()}): ${JSON.stringify(grave, null, 2)}`);
  }
  await page.setViewportSize(size);
}

// Signs in on the sign-in page the browser is on (keeping the page it
// remembers), or on a fresh one.
export async function signIn(page, { username, password }) {
  if (!page.url().includes('/login')) await page.goto('/login');
  await page.getByRole('textbox', { name: 'Kullanıcı adı', exact: true }).fill(username);
  await page.getByRole('textbox', { name: 'Parola', exact: true }).fill(password);
  await page.getByRole('button', { name: 'Giriş yap' }).click();
}

// Calls of the API from the test itself (setting up data as the admin).
export async function apiLogin({ username, password }) {
  const res = await fetch(`${ORIGIN}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password }),
  });
  assert.equal(res.status, 200, await res.clone().text());
  return (await res.json()).token;
}

export async function apiCall(token, method, route, body) {
  const res = await fetch(`${ORIGIN}${route}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, ...(body ? { 'Content-Type': 'application/json' } : {}) },
    body: body ? JSON.stringify(body) : undefined,
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${route}: ${res.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

// Picks an option of a searchable select from the keyboard: types the text,
// waits until the first option of this select's list names it and is the
// highlighted one (the list shown before may still be the previous one, and
// Enter takes only a highlighted option), and takes it with Enter. Texts
// are compared in Turkish lower case, as a user reads them.
export async function pickOption(page, label, text) {
  const box = page.getByRole('textbox', { name: label, exact: true });
  await box.click();
  await box.fill(text);
  const input = await box.elementHandle();
  const highlighted = () =>
    page.waitForFunction(
      ({ input, wanted }) => {
        const list = input.getAttribute('aria-controls');
        const first = list && document.getElementById(list)?.querySelector('[role="option"]');
        return (
          first?.textContent?.toLocaleLowerCase('tr').includes(wanted.toLocaleLowerCase('tr')) &&
          first.getAttribute('aria-selected') === 'true'
        );
      },
      { input, wanted: text },
      { timeout: WAIT },
    );
  // Taken: the list is closed.
  const closed = (timeout) =>
    page
      .waitForFunction(
        (input) => {
          const list = input.getAttribute('aria-controls');
          return !list || !document.getElementById(list)?.querySelector('[role="option"]');
        },
        input,
        { timeout },
      )
      .then(() => true, () => false);
  // A list that renders again just as the key comes loses its highlight,
  // and that Enter takes nothing; a user presses it again. The select's own
  // keyboard position can also fall out of step with the highlight it shows
  // (no option under Enter while the first one is lit); Down then puts it on
  // the first option, as a user's Down would, and where the position was
  // right after all, Up brings it back.
  const firstLit = () =>
    page.evaluate((input) => {
      const list = input.getAttribute('aria-controls');
      return list && document.getElementById(list)?.querySelector('[role="option"]')?.getAttribute('aria-selected') === 'true';
    }, input);
  for (let attempt = 1; attempt <= 3; attempt++) {
    if (attempt > 1) {
      await box.press('ArrowDown');
      if (!(await firstLit())) await box.press('ArrowUp');
    }
    await highlighted();
    await box.press('Enter');
    if (await closed(3_000)) return;
  }
  // What the page looked like, for whoever reads the failed run.
  const state = await page.evaluate((input) => {
    const list = input.getAttribute('aria-controls');
    return { value: input.value, focused: document.activeElement === input, list: list && document.getElementById(list)?.outerHTML.slice(0, 600) };
  }, input);
  await page.screenshot({ path: path.join(SHOTS, `pick-failed-${label}.png`) }).catch(() => {});
  throw new Error(`${label}: Enter did not take the option naming "${text}": ${JSON.stringify(state)}`);
}

// The mails the Graph stand-in has taken so far, oldest first: each the
// sendMail body as Graph received it, with the recipients' addresses.
export function receivedMails() {
  if (!MAIL_DIR || !existsSync(MAIL_DIR)) return [];
  return readdirSync(MAIL_DIR)
    .filter((f) => f.endsWith('.json'))
    .sort()
    .map((f) => {
      const { from, sendMail } = JSON.parse(readFileSync(path.join(MAIL_DIR, f), 'utf8'));
      const message = sendMail.message;
      return { file: f, from, to: message.toRecipients.map((r) => r.emailAddress.address), subject: message.subject, html: message.body.content };
    });
}
