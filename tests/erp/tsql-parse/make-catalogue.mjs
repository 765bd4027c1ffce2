// Writes the ERP catalogue (sql/erp/catalogue.json): every object the
// stand-in holds in schema dbo, which mirrors the ERP's names, with its
// columns and their type classes, plus the ERP objects listed by hand in
// catalogue-by-hand.json (objects of the ERP the stand-in does not have).
// The stand-in folds names to lower case; their spelling is taken from
// sql/erp/schema.sql, as the statements spell them.
//
//   psql -At -F $'\t' -d varne_v3 -f catalogue-query.sql | node make-catalogue.mjs > ../../../sql/erp/catalogue.json
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..', '..');
const schema = readFileSync(join(root, 'sql', 'erp', 'schema.sql'), 'utf8');

// The first spelling of each word of the schema that is not all lower case.
const spelling = new Map();
for (const [word] of schema.matchAll(/[A-Za-z_][A-Za-z0-9_]*/g)) {
  const key = word.toLowerCase();
  if (!spelling.has(key) && word !== key) spelling.set(key, word);
}
const spell = (name) => spelling.get(name) ?? name;

const typeClass = (type) => {
  if (/^(character|text|name)/.test(type)) return 'text';
  if (/^(smallint|integer|bigint)/.test(type)) return 'integer';
  if (/^(numeric|double|real|money)/.test(type)) return 'decimal';
  if (/^(date|time)/.test(type)) return 'date/time';
  if (type === 'boolean') return 'bit';
  if (type === 'uuid') return 'identifier';
  return 'other';
};

const objects = new Map();
for (const line of readFileSync(0, 'utf8').split('\n')) {
  if (!line.trim()) continue;
  const [name, kind, column, type] = line.split('\t');
  const key = spell(name);
  if (!objects.has(key)) objects.set(key, { name: key, kind, columns: {} });
  if (column) objects.get(key).columns[spell(column)] = typeClass(type);
}
for (const o of JSON.parse(readFileSync(join(here, 'catalogue-by-hand.json'), 'utf8')).objects) objects.set(o.name, o);

const sorted = [...objects.values()].sort((a, b) => a.name.localeCompare(b.name));
process.stdout.write(JSON.stringify({ objects: sorted }, null, 1) + '\n');
