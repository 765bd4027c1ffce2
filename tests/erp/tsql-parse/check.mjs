// Checks the ERP statement files under sql/erp/:
//   * every <name>.mssql.sql parses as T-SQL (sqlparser's "mssql" dialect);
//   * every <name>.mssql.sql has its PostgreSQL twin <name>.pg.sql and the
//     other way round;
//   * both files of a pair carry the same "-- params:" line, every T-SQL
//     parameter it names occurs in the T-SQL text, and the $n placeholders of
//     the PostgreSQL text are exactly $1..$N of that line.
//
// Usage: node check.mjs [directory]   (default: sql/erp of this repository)
// Prints one line per file and "N passed, M failed"; exits 1 on any failure.

import { init, parse } from '@guanmingchiu/sqlparser-ts';
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { dirname, join, resolve, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..', '..');
const dir = resolve(process.argv[2] ?? join(root, 'sql', 'erp'));

// Text the service splices into some statements before sending them; the
// files mark the spot with a placeholder. For the checks it becomes a
// neutral condition, the empty-text literal for a list of values, or the
// shortest generated list of parameters: [placeholder, T-SQL text, PostgreSQL text].
const SPLICES = [
  ['{{PIYASA_FILTER}}', '1=1', '1=1'],
  ['{{ACCOUNT_SCOPE}}', '1=1', '1=1'],
  ['{{ALL_KINDS}}', '1=1', '1=1'],
  ['{{PARISLEMLER}}', "''", "''"],
  ['{{ORDER_NUMBERS}}', '@p2', 'upper($2)'],
];
const splice = (text, dialect) =>
  SPLICES.reduce((t, [mark, tsql, pg]) => t.split(mark).join(dialect === 'pg' ? pg : tsql), text);

// The parser does not know NEXT VALUE FOR (drawing a sequence value, used by
// the order-number statement). Each occurrence is replaced by a constant
// before parsing, so the rest of such a statement is still checked.
const SEQUENCE_DRAW = /\bNEXT\s+VALUE\s+FOR\s+[A-Za-z0-9_.[\]]+/gi;

// Removes comments and string literals, so that parameters are only looked
// for in the statement itself.
// One pass from left to right, so that a quote inside a comment or a comment
// mark inside a literal is not mistaken for the other.
function code(text) {
  const token = /--[^\n]*|\/\*[\s\S]*?\*\/|'(?:[^']|'')*'|"(?:[^"]|"")*"/g;
  return text.replace(token, (t) => (t.startsWith("'") || t.startsWith('"') ? "''" : ' '));
}

// "-- params: $1=@p1 $2=@Name" or "-- params: none" -> [[1, '@p1'], [2, '@Name']]
function paramsLine(text) {
  const m = text.match(/^--\s*params:(.*)$/m);
  if (!m) return { error: 'no "-- params:" line' };
  const body = m[1].trim();
  if (/^none\b/i.test(body)) return { line: m[0].trim(), pairs: [] };
  const pairs = [];
  for (const item of body.split(/\s+/)) {
    const p = item.match(/^\$(\d+)=(@\w+)$/);
    if (!p) return { error: `bad "-- params:" item "${item}"` };
    pairs.push([Number(p[1]), p[2]]);
  }
  const numbers = pairs.map(([n]) => n);
  for (let i = 0; i < numbers.length; i++) {
    if (numbers[i] !== i + 1) return { error: '"-- params:" must list $1, $2, ... in order' };
  }
  return { line: m[0].trim(), pairs };
}

function checkPair(mssqlText, pgText) {
  const a = paramsLine(mssqlText);
  if (a.error) return `T-SQL file: ${a.error}`;
  const b = paramsLine(pgText);
  if (b.error) return `PostgreSQL file: ${b.error}`;
  if (a.line !== b.line) return `"-- params:" lines differ ("${a.line}" / "${b.line}")`;

  const tsql = code(mssqlText);
  for (const [, name] of a.pairs) {
    const re = new RegExp(`${name}(?![A-Za-z0-9_])`, 'i');
    if (!re.test(tsql)) return `parameter ${name} does not occur in the T-SQL text`;
  }
  const used = new Set([...code(pgText).matchAll(/\$(\d+)/g)].map((m) => Number(m[1])));
  const listed = new Set(a.pairs.map(([n]) => n));
  for (const n of used) if (!listed.has(n)) return `$${n} is used but not listed in "-- params:"`;
  for (const n of listed) if (!used.has(n)) return `$${n} is listed but not used in the PostgreSQL text`;
  return null;
}

if (!existsSync(dir)) {
  console.error(`no such directory: ${dir}`);
  process.exit(1);
}

await init();

const files = readdirSync(dir).filter((f) => f.endsWith('.mssql.sql') || f.endsWith('.pg.sql')).sort();
const stem = (f) => f.replace(/\.(mssql|pg)\.sql$/, '');
const mssqlNames = new Set(files.filter((f) => f.endsWith('.mssql.sql')).map(stem));
const pgNames = new Set(files.filter((f) => f.endsWith('.pg.sql')).map(stem));

let passed = 0;
const failed = [];
const show = (f) => relative(process.cwd(), join(dir, f)) || f;

if (mssqlNames.size === 0) {
  console.log(`FAIL ${show('.')}: no *.mssql.sql statements found`);
  failed.push(show('.'));
}

for (const f of files) {
  const name = stem(f);
  const text = readFileSync(join(dir, f), 'utf8');
  let problem = null;
  let note = '';

  if (f.endsWith('.mssql.sql')) {
    if (!pgNames.has(name)) {
      problem = `no ${name}.pg.sql beside it`;
    } else {
      let sql = splice(text, 'tsql');
      if (SEQUENCE_DRAW.test(sql)) {
        sql = sql.replace(SEQUENCE_DRAW, '1');
        note = ' (NEXT VALUE FOR replaced by a constant)';
      }
      SEQUENCE_DRAW.lastIndex = 0;
      try {
        const statements = parse(sql, 'mssql');
        if (!Array.isArray(statements) || statements.length === 0) problem = 'no statement in the file';
      } catch (e) {
        problem = String(e.message ?? e).split('\n')[0];
      }
      if (!problem) problem = checkPair(splice(text, 'tsql'), splice(readFileSync(join(dir, `${name}.pg.sql`), 'utf8'), 'pg'));
    }
  } else if (!mssqlNames.has(name)) {
    problem = `no ${name}.mssql.sql beside it`;
  }

  if (problem) {
    console.log(`FAIL ${show(f)}: ${problem}`);
    failed.push(show(f));
  } else {
    console.log(`ok   ${show(f)}${note}`);
    passed++;
  }
}

if (failed.length) {
  console.log('');
  console.log('failed files:');
  for (const f of failed) console.log(`  ${f}`);
}
console.log(`${passed} passed, ${failed.length} failed`);
process.exit(failed.length ? 1 : 0);
