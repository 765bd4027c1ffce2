#!/usr/bin/env node
// The browser tests of the front-end against the real service.
//
//   node e2e/run.mjs SERVER_BINARY SCREENSHOT_DIR
//
// Starts the built service on a port of its own, hosting ui/dist, against
// the databases named by KORVEL_E2E_POSTGRES_CONN and KORVEL_E2E_ERP_CONN
// (loaded fresh with the demo data by scripts/test.sh), and runs every file
// under e2e/tests with node's test runner, one at a time. Exits 77
// (skipped) without Chromium, the built front-end or those databases;
// under CI=true a missing Chromium is a failure instead.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import { createServer } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIPPED = 77;
const here = path.dirname(fileURLToPath(import.meta.url));
const uiDir = path.resolve(here, '..');
const [binary, shots] = process.argv.slice(2);
if (!binary || !shots) {
  console.error('usage: node e2e/run.mjs SERVER_BINARY SCREENSHOT_DIR');
  process.exit(2);
}

function findChromium() {
  const named = process.env.CHROMIUM_PATH;
  if (named) return existsSync(named) ? named : null;
  for (const dir of (process.env.PATH ?? '').split(':').concat(['/usr/bin'])) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  return null;
}

function skip(reason, { failInCi = false } = {}) {
  if (failInCi && process.env.CI === 'true') {
    console.error(`FAILED: ${reason} (CI=true: a missing browser fails the run)`);
    process.exit(1);
  }
  console.log(`SKIPPED: ${reason}`);
  process.exit(SKIPPED);
}

const chromiumPath = findChromium();
if (!chromiumPath) skip('the browser tests need Debian\'s chromium (scripts/install-deps.sh installs it)', { failInCi: true });
if (!existsSync(path.join(uiDir, 'dist', 'index.html'))) skip('no built front-end in ui/dist (npm run build)');
const pgConn = process.env.KORVEL_E2E_POSTGRES_CONN;
const erpConn = process.env.KORVEL_E2E_ERP_CONN;
if (!pgConn || !erpConn) skip('no databases (KORVEL_E2E_POSTGRES_CONN, KORVEL_E2E_ERP_CONN); run scripts/test.sh');

const freePort = () =>
  new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port: p } = s.address();
      s.close(() => resolve(p));
    });
  });
const port = await freePort();
const origin = `http://127.0.0.1:${port}`;
const work = mkdtempSync(path.join(os.tmpdir(), 'korvel-e2e-'));
// The mail goes to the Graph stand-in built beside the service, which keeps
// every message it takes as a JSON file in the mail folder, where the tests
// read it (KORVEL_E2E_MAIL_DIR). Without it the mail goes nowhere and the
// tests that read mail are skipped.
const standinBinary = path.join(path.dirname(path.resolve(binary)), 'graph-standin');
const mailDir = path.join(work, 'mail');
const standinLog = path.join(work, 'graph-standin.log');
let standin = null;
let graphOrigin = null;
if (existsSync(standinBinary)) {
  const standinPort = await freePort();
  graphOrigin = `http://127.0.0.1:${standinPort}`;
  standin = spawn(standinBinary, [], {
    cwd: work,
    stdio: ['ignore', openSync(standinLog, 'w'), openSync(standinLog, 'a')],
    env: {
      PATH: '/usr/bin:/bin',
      AZURE_TENANT_ID: 'tenant',
      AZURE_CLIENT_ID: 'client',
      AZURE_CLIENT_SECRET: 'secret',
      GRAPH_STANDIN_ADDR: `127.0.0.1:${standinPort}`,
      GRAPH_STANDIN_MAIL_DIR: mailDir,
    },
  });
}
// The documents' fonts and logo, which the service reads from fonts/ and
// public/ in its working directory (scripts/test.sh links the fonts into
// the repository; the logo is kept there). The statements cannot be
// written without the logo.
for (const dir of ['fonts', 'public']) {
  const source = path.resolve(uiDir, '..', dir);
  if (existsSync(source)) symlinkSync(source, path.join(work, dir));
}
const logPath = path.join(work, 'server.log');
const server = spawn(path.resolve(binary), [], {
  cwd: work,
  stdio: ['ignore', openSync(logPath, 'w'), openSync(logPath, 'a')],
  env: {
    PATH: '/usr/bin:/bin',
    JWT_SECRET: 'e2e-secret-0123456789abcdef',
    POSTGRES_CONN: pgConn,
    MSSQL_CONN: erpConn,
    AZURE_TENANT_ID: 'tenant',
    AZURE_CLIENT_ID: 'client',
    AZURE_CLIENT_SECRET: 'secret',
    MAIL_FROM: 'noreply@example.com',
    LISTEN_ADDR: `127.0.0.1:${port}`,
    UI_DIR: path.join(uiDir, 'dist'),
    APP_FRONTEND_URL: origin,
    FRONTEND_URL: origin,
    ACTIVITY_SPOOL_DIR: 'off',
    LOG_LEVEL: 'info',
    ...(graphOrigin ? { AZURE_AUTHORITY_URL: graphOrigin, GRAPH_BASE_URL: graphOrigin } : {}),
  },
});
const serverLog = () => (existsSync(logPath) ? readFileSync(logPath, 'utf8').slice(-20000) : '');

async function waitForService() {
  for (let i = 0; i < 300; i++) {
    if (server.exitCode !== null) throw new Error(`the service ended at start-up:\n${serverLog()}`);
    try {
      const res = await fetch(`${origin}/healthz`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`the service did not answer within 60 s:\n${serverLog()}`);
}

let status = 1;
try {
  await waitForService();
  mkdirSync(shots, { recursive: true });
  const files = readdirSync(path.join(here, 'tests'))
    .filter((f) => f.endsWith('.test.mjs'))
    // KORVEL_E2E_ONLY=orders,session runs the files whose names hold one of
    // those words, for whoever works on one page.
    .filter((f) => !process.env.KORVEL_E2E_ONLY || process.env.KORVEL_E2E_ONLY.split(',').some((w) => f.includes(w)))
    .sort()
    .map((f) => path.join(here, 'tests', f));
  const runner = spawn(process.execPath, ['--test', '--test-concurrency=1', ...files], {
    cwd: uiDir,
    stdio: 'inherit',
    env: {
      ...process.env,
      KORVEL_E2E_ORIGIN: origin,
      KORVEL_E2E_SHOTS: path.resolve(shots),
      KORVEL_E2E_CHROMIUM: chromiumPath,
      KORVEL_E2E_MAIL_DIR: standin ? mailDir : '',
    },
  });
  status = await new Promise((resolve) => runner.on('exit', (code) => resolve(code ?? 1)));
  if (status !== 0) console.log(`--- service log ---\n${serverLog()}`);
} catch (error) {
  console.error(error instanceof Error ? error.message : error);
  status = 1;
} finally {
  server.kill('SIGTERM');
  await new Promise((resolve) => (server.exitCode !== null ? resolve() : server.on('exit', resolve)));
  if (standin) {
    standin.kill('SIGTERM');
    await new Promise((resolve) => (standin.exitCode !== null ? resolve() : standin.on('exit', resolve)));
  }
  rmSync(work, { recursive: true, force: true });
}
process.exit(status);
