-- The ERP stand-in's objects in schema dbo with their columns and types, as
-- tab-separated lines "object<TAB>kind<TAB>column<TAB>type" for
-- make-catalogue.mjs (kind: table, view, function, sequence). The stand-in's
-- own helpers (mssql_*, the unaccent extension) are left out.
SELECT c.relname, CASE c.relkind WHEN 'r' THEN 'table' WHEN 'v' THEN 'view' END, a.attname,
       format_type(a.atttypid, a.atttypmod)
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace AND n.nspname = 'dbo'
JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
WHERE c.relkind IN ('r', 'v')
UNION ALL
SELECT c.relname, 'sequence', '', ''
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace AND n.nspname = 'dbo'
WHERE c.relkind = 'S'
UNION ALL
SELECT p.proname, 'function', COALESCE(t.name, ''), COALESCE(format_type(t.type, NULL), '')
FROM pg_proc p
JOIN pg_namespace n ON n.oid = p.pronamespace AND n.nspname = 'dbo'
LEFT JOIN LATERAL (
    SELECT u.name, u.type FROM unnest(p.proargnames, p.proallargtypes, p.proargmodes) AS u(name, type, mode)
    WHERE u.mode = 't'
) t ON true
WHERE p.proname NOT LIKE 'mssql\_%'
  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e')
ORDER BY 1, 3;
