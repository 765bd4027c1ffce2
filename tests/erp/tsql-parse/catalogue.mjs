// Checks every T-SQL statement under sql/erp/ against the ERP catalogue kept
// in the repository (sql/erp/catalogue.json, see make-catalogue.mjs):
//   * every table, view, table function and sequence it names is an object
//     of the catalogue (or a CTE of the statement itself);
//   * every column it names through an alias or object name is a column of
//     that object, every column of an INSERT list one of the target table,
//     and every bare column name one of the objects the statement names (or
//     a name the statement itself gives: a select alias, a CTE or derived
//     table column).
// A name that does not resolve fails with file and line.
//
// With --columns FILE it also writes the output columns of each read (the
// first SELECT's names, in order; "" for an unnamed expression) as JSON,
// for the C++ test that compares them with the PostgreSQL twin's description.
//
// Usage: node catalogue.mjs [--columns FILE]
// Prints one line per statement and "N passed, M failed"; exits 1 on any failure.

import { init, parse } from '@guanmingchiu/sqlparser-ts';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..', '..');
const dir = join(root, 'sql', 'erp');
const columnsOut = process.argv.includes('--columns') ? process.argv[process.argv.indexOf('--columns') + 1] : null;

// As check.mjs: the spliced parts in their neutral form, NEXT VALUE FOR as a constant.
const SPLICES = [
  ['{{PIYASA_FILTER}}', '1=1'],
  ['{{ACCOUNT_SCOPE}}', '1=1'],
  ['{{ALL_KINDS}}', '1=1'],
  ['{{PARISLEMLER}}', "''"],
  ['{{ORDER_NUMBERS}}', '@p2'],
];
const prepare = (text) =>
  SPLICES.reduce((t, [mark, v]) => t.split(mark).join(v), text).replace(/\bNEXT\s+VALUE\s+FOR\s+([A-Za-z0-9_.[\]]+)/gi, '1 /*seq $1*/');

const catalogue = new Map();
for (const o of JSON.parse(readFileSync(join(dir, 'catalogue.json'), 'utf8')).objects)
  catalogue.set(o.name.toLowerCase(), { ...o, cols: new Set(Object.keys(o.columns).map((c) => c.toLowerCase())) });

// SQL Server's own table functions, with their columns.
const BUILTIN = new Map([['string_split', new Set(['value', 'ordinal'])]]);

// Words that parse as bare identifiers but name no column: date parts of
// DATEDIFF/DATEADD and the like.
const NOT_COLUMNS = new Set(['day', 'month', 'year', 'week', 'hour', 'minute', 'second']);

const lastName = (parts) => {
  const p = parts[parts.length - 1];
  return (p.Identifier ?? p).value;
};
const lineOf = (ident) => ident?.span?.start?.line ?? 0;

function checkStatement(file, text) {
  const problems = [];
  const statements = parse(prepare(text), 'mssql');
  const ctes = new Set();
  const given = new Set(); // names the statement gives itself
  // alias or object name (lower case) -> the catalogue objects it stands for
  // anywhere in the statement (null for a CTE or derived table); aliases are
  // not scoped, so a name used in two scopes accepts the columns of both.
  const aliases = new Map();
  const alias = (name, object) => {
    const key = name.toLowerCase();
    if (!aliases.has(key)) aliases.set(key, new Set());
    aliases.get(key).add(object);
  };
  const unknownObjects = []; // [name, line], settled once every alias is known
  const named = new Set(); // catalogue objects the statement names
  const columnRefs = []; // [qualifier|null, ident]

  // First pass: relations, CTEs, aliases; collect column references.
  const walk = (node, ctx) => {
    if (Array.isArray(node)) return node.forEach((n) => walk(n, ctx));
    if (!node || typeof node !== 'object') return;
    for (const [key, value] of Object.entries(node)) {
      if (key === 'cte_tables') {
        for (const cte of value) {
          ctes.add(cte.alias.name.value.toLowerCase());
          alias(cte.alias.name.value, null);
          for (const c of cte.alias.columns ?? []) given.add((c.name ?? c).value?.toLowerCase());
        }
        walk(value.map((c) => c.query), ctx);
      } else if (key === 'Table' && value.name) {
        const name = lastName(value.name);
        const lower = name.toLowerCase();
        if (ctes.has(lower) || BUILTIN.has(lower)) {
          const stands = BUILTIN.has(lower) ? `builtin:${lower}` : null;
          alias(lower, stands);
          if (value.alias) alias(value.alias.name.value, stands);
        } else if (catalogue.has(lower)) {
          named.add(lower);
          alias(lower, lower);
          if (value.alias) alias(value.alias.name.value, lower);
        } else {
          unknownObjects.push([name, value.name.length, lineOf(value.name[value.name.length - 1].Identifier)]);
        }
        if (value.args) walk(value.args, ctx);
      } else if (key === 'OpenJsonTable') {
        // OPENJSON(...) WITH (...) AS x: a row source whose columns the
        // statement itself declares.
        if (value.alias) alias(value.alias.name.value, null);
        for (const c of value.columns ?? []) given.add(c.name.value.toLowerCase());
        walk(value.json_expr, { ...ctx, expr: true });
      } else if (key === 'Derived') {
        if (value.alias) alias(value.alias.name.value, null);
        walk(value.subquery, ctx);
      } else if (key === 'OpenJsonTable') {
        // OPENJSON(...) WITH (col type 'path', ...) AS x: a row source whose
        // columns the statement declares itself.
        if (value.alias) alias(value.alias.name.value, null);
        for (const c of value.columns ?? []) given.add(c.name.value.toLowerCase());
        walk(value.json_expr, { ...ctx, expr: true });
      } else if (key === 'TableName' || (key === 'target' && value.Table)) {
        const parts = value.TableName ?? value;
        const name = lastName(Array.isArray(parts) ? parts : parts.Table?.name ?? []);
        if (catalogue.has(name.toLowerCase())) named.add(name.toLowerCase());
        else problems.push(`${file}:${lineOf(parts[parts.length - 1]?.Identifier)}: unknown object ${name}`);
        ctx.target = name.toLowerCase();
      } else if (key === 'Merge') {
        ctx.target = lastName(value.table.Table.name).toLowerCase();
        walk(value.table, ctx);
        walk({ source: value.source, on: value.on, clauses: value.clauses }, ctx);
      } else if (key === 'Insert') {
        if (value.table) walk(value.table, ctx);
        const target = ctx.target;
        for (const col of value.columns ?? []) {
          const ident = (Array.isArray(col) ? col[col.length - 1] : col).Identifier ?? col;
          if (!catalogue.get(target)?.cols.has(ident.value.toLowerCase()))
            problems.push(`${file}:${lineOf(ident)}: unknown column ${ident.value} of ${target}`);
        }
        walk(value.source, ctx);
      } else if (key === 'ExprWithAlias') {
        given.add(value.alias.value.toLowerCase());
        walk(value.expr, ctx);
      } else if (key === 'CompoundIdentifier') {
        columnRefs.push([value[value.length - 2].value, value[value.length - 1]]);
      } else if (key === 'Identifier' && ctx.expr) {
        if (!value.value.startsWith('@')) columnRefs.push([null, value]);
      } else if (key === 'Function') {
        walk(value.args, { ...ctx, expr: true });
      } else if (['name', 'alias', 'with_hints', 'data_type', 'collation'].includes(key)) {
        // names of functions and aliases, table hints and types: no columns
      } else if (key === 'ColumnName') {
        columnRefs.push(value.length > 1 ? [lastName(value.slice(0, -1)), value[value.length - 1].Identifier] : [null, value[0].Identifier]);
      } else if (key === 'Declare') {
        for (const d of value.stmts ?? []) for (const n of d.names ?? []) given.add(n.value.toLowerCase());
        walk((value.stmts ?? []).map((d) => d.assignment ?? null), { ...ctx, expr: true });
      } else {
        walk(value, { ...ctx, expr: ctx.expr || typeof value === 'object' });
      }
    }
  };
  walk(statements, { expr: false });
  // An UPDATE names its target by an alias its FROM defines further on.
  for (const [name, parts, line] of unknownObjects)
    if (parts > 1 || !aliases.has(name.toLowerCase())) problems.push(`${file}:${line}: unknown object ${name}`);

  const columnsOf = [...named].map((o) => catalogue.get(o));
  for (const [qualifier, ident] of columnRefs) {
    const col = ident.value.toLowerCase();
    if (qualifier === null) {
      if (NOT_COLUMNS.has(col) || given.has(col) || aliases.has(col)) continue;
      const builtin = [...aliases.values()].some((set) => [...set].some((o) => o?.startsWith('builtin:') && BUILTIN.get(o.slice(8)).has(col)));
      if (!builtin && !columnsOf.some((o) => o.cols.has(col)))
        problems.push(`${file}:${lineOf(ident)}: unknown column ${ident.value} (in none of ${[...named].join(', ') || 'no object'})`);
      continue;
    }
    const q = qualifier.toLowerCase();
    if (!aliases.has(q)) {
      if (catalogue.has(q)) continue;
      problems.push(`${file}:${lineOf(ident)}: unknown alias ${qualifier} of ${ident.value}`);
      continue;
    }
    const objects = [...aliases.get(q)];
    const has = (o) => o === null || (o.startsWith('builtin:') ? BUILTIN.get(o.slice(8)).has(col) : catalogue.get(o).cols.has(col));
    if (!objects.some(has))
      problems.push(`${file}:${lineOf(ident)}: unknown column ${qualifier}.${ident.value} (${objects.map((o) => catalogue.get(o)?.name ?? o).join(', ')})`);
  }
  return { problems: [...new Set(problems)], statements };
}

// The output column names of the statement's (last) query: aliases, else
// the column's own name, "" for an unnamed expression.
function outputColumns(statements) {
  const query = [...statements].reverse().find((s) => s.Query);
  if (!query) return null;
  let body = query.Query.body;
  while (body.SetOperation) body = body.SetOperation.left;
  if (!body.Select) return null;
  return body.Select.projection.map((p) => {
    if (p.ExprWithAlias) return p.ExprWithAlias.alias.value;
    const e = p.UnnamedExpr ?? {};
    if (e.CompoundIdentifier) return e.CompoundIdentifier[e.CompoundIdentifier.length - 1].value;
    if (e.Identifier) return e.Identifier.value;
    return '';
  });
}

await init();
let passed = 0;
const failed = [];
const columns = {};
for (const f of readdirSync(dir).filter((n) => n.endsWith('.mssql.sql')).sort()) {
  const name = f.replace(/\.mssql\.sql$/, '');
  let result;
  try {
    result = checkStatement(`sql/erp/${f}`, readFileSync(join(dir, f), 'utf8'));
  } catch (e) {
    result = { problems: [`sql/erp/${f}: ${String(e.message ?? e).split('\n')[0]}`], statements: [] };
  }
  const cols = outputColumns(result.statements);
  if (cols) columns[name] = cols;
  if (result.problems.length) {
    for (const p of result.problems) console.log(`FAIL ${p}`);
    failed.push(name);
  } else {
    console.log(`ok   ${name}`);
    passed++;
  }
}
if (columnsOut) writeFileSync(columnsOut, JSON.stringify(columns, null, 1) + '\n');
console.log(`${passed} passed, ${failed.length} failed`);
process.exit(failed.length ? 1 : 0);
