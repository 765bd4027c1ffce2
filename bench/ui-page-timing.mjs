#!/usr/bin/env node
// Time from navigation to each page's first data painted, in headless
// Chromium against a running service that hosts the built front-end; run by
// bench/ui-page-timing.sh, which starts the service and builds ui/dist.
//
// Every page marks that moment itself (performance mark first-data-row, the
// page's name as its detail, startTime counted from the navigation). Each
// sample is a fresh full load, as a user opening a bookmark makes: the
// scripts from the browser's cache, the access token renewed with the
// refresh cookie, then the page's own reads. Environment: BENCH_ORIGIN,
// BENCH_USER, BENCH_PASSWORD, BENCH_SAMPLES (default 20), CHROMIUM (default
// /usr/bin/chromium). Exits 1 when a page's p50 is 1500 ms or more; a page
// that never marks is reported as such, not failed (the table may name a
// page before it exists).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'ui');
// playwright-core is the front-end's own dependency; this file lies outside ui/.
const { chromium } = createRequire(path.join(uiDir, 'package.json'))('playwright-core');

// The pages measured: the mark's detail, and the address a user opens.
// Signed-out pages load in a profile without the refresh cookie, otherwise
// they would only send the user on to the application.
const PAGES = [
  { name: 'login', url: () => '/login', signedOut: true },
  { name: 'home', url: () => '/' },
  { name: 'orders', url: () => '/orders' },
  { name: 'new-order', url: () => '/orders/new' },
  { name: 'edit-order', url: ({ orderId }) => orderId && `/orders/${encodeURIComponent(orderId)}` },
  { name: 'close-ready', url: () => '/orders/close-ready' },
  { name: 'finance-customers', url: () => '/finance/customers' },
  { name: 'finance-statements', url: () => `/finance/statements?account=${encodeURIComponent('IST 1002')}` },
  // The administration pages need user:view or user:update, which only the
  // administrator holds in the demo data: run with BENCH_USER=admin, or
  // they show the refusal and are reported as never marking.
  { name: 'users', url: () => '/admin/users' },
  { name: 'user', url: () => '/admin/users/1000001' },
  { name: 'new-user', url: () => '/admin/users/new' },
  { name: 'roles', url: () => '/admin/roles' },
  { name: 'activity', url: () => '/admin/activity' },
];

const ORIGIN = process.env.BENCH_ORIGIN;
const USER = { username: process.env.BENCH_USER, password: process.env.BENCH_PASSWORD };
const SAMPLES = Number(process.env.BENCH_SAMPLES ?? 20);
const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
const MARK = 'first-data-row';
// Ten times the target: a page that has not marked by then never will.
const MARK_TIMEOUT = 15_000;
const TARGET_MS = 1500;

if (!ORIGIN || !USER.username || !USER.password || !(SAMPLES >= 1)) {
  console.error('needs BENCH_ORIGIN, BENCH_USER, BENCH_PASSWORD and a positive BENCH_SAMPLES: run bench/ui-page-timing.sh');
  process.exit(2);
}

// What a first visit downloads before anything renders: the scripts
// index.html loads itself (not the areas fetched when first opened),
// gzipped as they travel.
function initialScripts() {
  const dist = path.join(uiDir, 'dist');
  const html = readFileSync(path.join(dist, 'index.html'), 'utf8');
  const files = [];
  for (const tag of html.match(/<(script|link)\b[^>]*>/g) ?? []) {
    const src = tag.startsWith('<script') ? tag.match(/\bsrc="([^"]+)"/)?.[1] : /\brel="modulepreload"/.test(tag) && tag.match(/\bhref="([^"]+)"/)?.[1];
    if (src && src.startsWith('/')) files.push({ file: src.slice(1), gzip: gzipSync(readFileSync(path.join(dist, src))).length });
  }
  return files;
}

// An order the user may open, for the edit page: the newest of the list.
async function someOrderId() {
  const login = await fetch(`${ORIGIN}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(USER),
  });
  if (!login.ok) throw new Error(`login as ${USER.username}: ${login.status} ${await login.text()}`);
  const { token } = await login.json();
  const list = await fetch(`${ORIGIN}/api/orders/list?limit=1`, { headers: { Authorization: `Bearer ${token}` } });
  if (!list.ok) throw new Error(`GET /api/orders/list?limit=1: ${list.status} ${await list.text()}`);
  return (await list.json())[0]?.OrderHeaderID ?? null;
}

async function newPage(browser) {
  const context = await browser.newContext({ baseURL: ORIGIN, viewport: { width: 1440, height: 900 }, locale: 'tr-TR' });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error(`  page error on ${page.url()}: ${error.message}`));
  return page;
}

// Signs in through the login page, as a user does; the profile keeps the
// refresh cookie that renews the session on every later full load.
async function signIn(page) {
  await page.goto('/login');
  await page.locator('input[autocomplete="username"]').fill(USER.username);
  await page.locator('input[autocomplete="current-password"]').fill(USER.password);
  await page.locator('button[type="submit"]').click();
  try {
    await page.waitForURL((url) => !url.pathname.startsWith('/login'), { timeout: MARK_TIMEOUT });
  } catch {
    throw new Error(`signing in as ${USER.username} failed: still on ${page.url()}`);
  }
  if (new URL(page.url()).pathname.startsWith('/password-change')) throw new Error(`${USER.username} must change a temporary password first`);
}

// One full load of the page: the mark's startTime in ms, or null when the
// page did not mark within MARK_TIMEOUT. The next load starts only after
// the mark: every renewal replaces the cookie, and the data painted means
// the new one is stored.
async function sample(page, { name, signedOut }, url) {
  await page.goto(url, { waitUntil: 'commit' });
  try {
    const mark = await page.waitForFunction(
      ([mark, name]) => performance.getEntriesByName(mark, 'mark').find((m) => m.detail === name)?.startTime,
      [MARK, name],
      { timeout: MARK_TIMEOUT, polling: 50 },
    );
    return await mark.jsonValue();
  } catch (error) {
    if (error?.name !== 'TimeoutError') throw error;
    // Sent to the login page: the session is lost, and every page after
    // this one would measure the login page instead.
    if (!signedOut && new URL(page.url()).pathname === '/login') throw new Error(`${name}: ${url} led to the login page; the session was lost`);
    return null;
  }
}

// Nearest rank: a figure one of the samples actually took.
const rank = (sorted, q) => sorted[Math.max(0, Math.ceil(q * sorted.length) - 1)];

const scripts = initialScripts();
// kB of 1000 bytes, as Vite's build output counts them.
const kB = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;
const total = scripts.reduce((sum, s) => sum + s.gzip, 0);
console.log(`initial JavaScript: ${kB(total)} gzipped (${scripts.map((s) => `${s.file} ${kB(s.gzip)}`).join(', ')})`);

const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-dev-shm-usage'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args });
let failed = false;
try {
  const signedIn = await newPage(browser);
  const signedOut = await newPage(browser);
  await signIn(signedIn);
  const data = { orderId: await someOrderId() };
  const pages = PAGES.map((p) => ({ ...p, url: p.url(data), times: [], note: null }));
  for (const p of pages) if (!p.url) p.note = 'nothing to open';

  // Round 0 warms the browser's cache and the service's, and is not kept.
  // The pages take turns, so that drift over the run hits all of them alike.
  for (let round = 0; round <= SAMPLES; round++) {
    for (const p of pages) {
      if (p.note) continue;
      const ms = await sample(p.signedOut ? signedOut : signedIn, p, p.url);
      if (ms == null && round === 0) p.note = `no mark (within ${MARK_TIMEOUT / 1000} s at ${p.url})`;
      else if (ms == null) throw new Error(`${p.name}: no mark within ${MARK_TIMEOUT / 1000} s in sample ${round}, though it marked before`);
      else if (round > 0) p.times.push(ms);
    }
  }

  console.log(`${SAMPLES} samples per page after one warm-up; ms from navigation to the first data painted`);
  console.log(`${'page'.padEnd(14)}${'p50'.padStart(9)}${'p90'.padStart(9)}${'max'.padStart(9)}  url`);
  const slow = [];
  for (const p of pages) {
    if (p.note) {
      console.log(`${p.name.padEnd(14)}  ${p.note}`);
      continue;
    }
    const sorted = [...p.times].sort((a, b) => a - b);
    const [p50, p90, max] = [rank(sorted, 0.5), rank(sorted, 0.9), sorted.at(-1)];
    console.log(`${p.name.padEnd(14)}${[p50, p90, max].map((v) => v.toFixed(1).padStart(9)).join('')}  ${p.url}`);
    if (p50 >= TARGET_MS) slow.push(p.name);
  }
  failed = slow.length > 0;
  console.log(failed ? `FAIL: the p50 of ${slow.join(', ')} is ${TARGET_MS} ms or more` : `every page measured has its p50 under ${TARGET_MS} ms`);
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
