import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { USERS, apiLogin, checkPage, launch, newPage, pickOption, signIn, ORIGIN } from '../harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// IST 1002 has entries in lira and in dollars over the last two years.
const ACCOUNT = 'IST 1002';
const KINDS = ['SATIS', 'IADE', 'TAHSILAT', 'CEK', ''];
const OPENING = 'Baslangic_devir';
const amount = (n) => new Intl.NumberFormat('tr-TR', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(n);
const iso = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const dayFirst = (isoDay) => isoDay.split('-').reverse().join('.');

async function api(token, route, params) {
  const url = new URL(route, ORIGIN);
  for (const [k, v] of params) url.searchParams.append(k, v);
  const res = await fetch(url, { headers: { Authorization: `Bearer ${token}` } });
  const text = await res.text();
  assert.equal(res.status, 200, `${url}: ${text}`);
  return JSON.parse(text);
}

// The first bytes of the document the page opened in a tab of its own, as
// a blob: read from the page that made it, while the blob is alive.
async function opened(page, popup) {
  await popup.waitForURL(/^blob:/);
  return page.evaluate(async (url) => {
    const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
    return { head: String.fromCharCode(...bytes.slice(0, 5)), size: bytes.length };
  }, popup.url());
}

test('a statement in two currencies: opening and running balances and totals as the service computed them, an invoice’s lines, both PDFs', async () => {
  const now = new Date();
  const to = iso(now);
  const yearAgo = new Date(now.getFullYear() - 1, now.getMonth(), now.getDate() + 1);
  const from = iso(yearAgo);
  const token = await apiLogin(USERS.finance);
  const range = [['startdate', from], ['enddate', to]];
  const rows = await api(token, '/api/statements', [['accountcode', ACCOUNT], ...range, ...KINDS.map((k) => ['parislemler', k])]);
  const lines = await api(token, `/api/statements/${encodeURIComponent(ACCOUNT)}/details`, range);
  const currencies = [...new Set(rows.map((r) => r.para_birimi))];
  assert.deepEqual(currencies, ['TRY', 'USD']);

  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.finance);
  await page.getByRole('navigation', { name: 'Ana menü' }).getByRole('link', { name: 'Cari hesap ekstresi' }).click();
  await page.getByRole('heading', { name: 'Cari hesap ekstresi' }).waitFor();
  await checkPage(page, 'finance-statement-choice');

  // From the keyboard: the account by a piece of its name, the quick range,
  // every kind as it is by default.
  await pickOption(page, 'Cari hesap', 'karaca');
  await page.getByRole('button', { name: 'Son 12 ay' }).click();
  assert.equal(await page.getByRole('textbox', { name: 'Başlangıç' }).inputValue(), dayFirst(from));
  assert.equal(await page.getByRole('textbox', { name: 'Bitiş' }).inputValue(), dayFirst(to));
  for (const name of ['Satış faturası', 'Satış iadesi', 'Tahsilat', 'Çek', 'Türsüz (virman)']) {
    assert.ok(await page.getByRole('checkbox', { name }).isChecked(), name);
  }
  await page.getByRole('button', { name: 'Ekstreyi göster' }).click();
  await page.getByTestId('statement-heading').getByText(`${ACCOUNT} — KARACA GİYİM A.Ş.`).waitFor();
  // The choice is the page's address: a link to this very statement.
  const address = new URL(page.url());
  assert.deepEqual([address.searchParams.get('account'), address.searchParams.get('from'), address.searchParams.get('to')], [ACCOUNT, from, to]);

  // Per currency: the opening balance, every entry's running balance, and
  // at the foot the range's debits and credits and the closing balance,
  // which is the opening balance moved by every entry.
  await page.getByTestId('rates').getByText(/1 USD = [0-9.,]+ TL/).waitFor();
  for (const currency of currencies) {
    const section = page.locator(`section[data-currency="${currency}"]`);
    const mine = rows.filter((r) => r.para_birimi === currency);
    const opening = mine.find((r) => r.belge_no === OPENING);
    const movements = mine.filter((r) => r !== opening);
    assert.ok(opening && movements.length > 3, `${currency}: ${mine.length} rows`);
    assert.equal(await section.getByTestId('opening').getByTestId('balance').innerText(), amount(opening.bakiye));
    const shown = await section.locator('tbody tr[data-document]').evaluateAll((trs) => trs.map((tr) => tr.dataset.document));
    assert.deepEqual(shown.slice(0, 1), [OPENING], `${currency}: the opening row comes first`);
    assert.deepEqual([...shown.slice(1)].sort(), movements.map((r) => r.belge_no).sort());
    for (const r of movements) {
      assert.equal(await section.locator(`tr[data-document="${r.belge_no}"]`).getByTestId('balance').innerText(), amount(r.bakiye), r.belge_no);
    }
    const debit = movements.reduce((s, r) => s + r.borc, 0);
    const credit = movements.reduce((s, r) => s + r.alacak, 0);
    const closing = opening.bakiye + debit - credit;
    const last = [...movements].sort((a, b) => a.belge_tarihi.localeCompare(b.belge_tarihi)).at(-1);
    assert.ok(Math.abs(last.bakiye - closing) < 0.005, `${currency}: the last entry's balance ${last.bakiye} is the opening moved by the entries, ${closing}`);
    const total = section.getByTestId('total');
    assert.deepEqual(
      [await total.getByTestId('debit').innerText(), await total.getByTestId('credit').innerText(), await total.getByTestId('closing-balance').innerText()],
      [amount(debit), amount(credit), amount(closing)],
    );
    await section.getByTestId('closing').getByText(`${amount(closing)} ${currency}`).waitFor();
  }
  await checkPage(page, 'finance-statement');

  // A dollar invoice's lines open under its row from the keyboard.
  const usd = rows.filter((r) => r.para_birimi === 'USD' && r.belge_no !== OPENING);
  const invoice = usd.find((r) => lines.some((l) => l.belge_ref_numarasi === r.belge_no));
  assert.ok(invoice, 'a dollar invoice with lines');
  const own = lines.filter((l) => l.belge_ref_numarasi === invoice.belge_no);
  const toggle = page.getByRole('button', { name: `${invoice.belge_no} faturasının kalemlerini göster` });
  await toggle.focus();
  await page.keyboard.press('Enter');
  const table = page.getByRole('table', { name: `${invoice.belge_no} faturasının kalemleri` });
  await table.waitFor();
  const hide = page.getByRole('button', { name: `${invoice.belge_no} faturasının kalemlerini gizle` });
  assert.equal(await hide.getAttribute('aria-expanded'), 'true');
  assert.deepEqual(await table.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => tr.dataset.item)), own.map((l) => l.urun_kodu));
  const tfoot = await table.locator('tfoot').innerText();
  assert.ok(tfoot.includes(amount(own.reduce((s, l) => s + l.toplam_tutar, 0))), tfoot);
  await checkPage(page, 'finance-statement-lines');
  await hide.click();
  await table.waitFor({ state: 'detached' });

  // Both documents, for the same choice, through the signed-in client.
  for (const [button, route] of [
    ['Ekstre (PDF)', '/api/export-pdf'],
    ['Özet ekstre (PDF)', '/api/exportstamentheaderreport-pdf'],
  ]) {
    const [popup, request] = await Promise.all([
      page.waitForEvent('popup'),
      page.waitForRequest((r) => new URL(r.url()).pathname === route),
      page.getByRole('button', { name: button, exact: true }).click(),
    ]);
    const sent = new URL(request.url()).searchParams;
    assert.deepEqual([sent.get('accountcode'), sent.get('startdate'), sent.get('enddate')], [ACCOUNT, from, to], button);
    // The documents drop a blank kind, so it is not sent to them.
    assert.deepEqual(sent.getAll('parislemler'), ['SATIS', 'IADE', 'TAHSILAT', 'CEK'], button);
    const pdf = await opened(page, popup);
    assert.equal(pdf.head, '%PDF-', button);
    assert.ok(pdf.size > 1000, `${button}: ${pdf.size} bytes`);
    await popup.close();
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('a range without entries, and a range the page itself refuses, each say so in our words', async () => {
  const { page, context, problems } = await newPage(browser);
  await signIn(page, USERS.finance);
  await page.getByRole('heading', { name: 'Hoş geldiniz, zeynep.arslan' }).waitFor();
  // Years before the account's first entry: nothing in the range, nothing
  // brought forward.
  await page.goto(`/finance/statements?account=${encodeURIComponent(ACCOUNT)}&from=2000-01-01&to=2000-12-31`);
  await page.getByText(`${ACCOUNT} için 01.01.2000 – 31.12.2000 arasında hareket yok; öncesinden devreden bakiye de yok.`).waitFor();
  await checkPage(page, 'finance-statement-empty');

  // An end before the start, and no kind at all: nothing is sent.
  const sent = [];
  page.on('request', (r) => new URL(r.url()).pathname === '/api/statements' && sent.push(r.url()));
  await page.getByRole('textbox', { name: 'Başlangıç' }).fill('31.12.2026');
  await page.getByRole('textbox', { name: 'Bitiş' }).fill('01.01.2026');
  for (const name of ['Satış faturası', 'Satış iadesi', 'Tahsilat', 'Çek', 'Türsüz (virman)']) await page.getByRole('checkbox', { name }).uncheck();
  await page.getByRole('button', { name: 'Ekstreyi göster' }).click();
  await page.getByText('Bitiş, başlangıçtan önce olamaz').waitFor();
  await page.getByText('En az bir işlem türü seçin').waitFor();
  await checkPage(page, 'finance-statement-checks');
  assert.deepEqual(sent, []);

  // Put right, the statement comes, here only the cheques.
  await page.getByRole('textbox', { name: 'Bitiş' }).fill('31.12.2026');
  await page.getByRole('checkbox', { name: 'Çek' }).check();
  await page.getByText('Bitiş, başlangıçtan önce olamaz').waitFor({ state: 'detached' });
  await page.getByRole('button', { name: 'Ekstreyi göster' }).click();
  await page.getByTestId('statement-heading').waitFor();
  assert.equal(sent.length, 1);
  assert.deepEqual(new URL(sent[0]).searchParams.getAll('parislemler'), ['CEK']);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the statement page in English', async () => {
  const { page, context, problems } = await newPage(browser, { locale: 'en-GB' });
  await signIn(page, USERS.finance);
  await page.getByRole('heading', { name: 'Hoş geldiniz, zeynep.arslan' }).waitFor();
  // The language the user chose last time, read as the page loads.
  await page.evaluate(() => localStorage.setItem('korvel-language', 'en'));
  await page.goto(`/finance/statements?account=${encodeURIComponent(ACCOUNT)}`);
  await page.getByRole('heading', { name: 'Account statement' }).waitFor();
  await page.getByRole('heading', { name: 'Entries in USD' }).waitFor();
  await page.getByText('Period total').first().waitFor();
  await checkPage(page, 'finance-statement-en');
  assert.deepEqual(problems, []);
  await context.close();
});
