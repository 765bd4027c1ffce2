-- Active users as {id, title} options of the permission screens.
SELECT id::text AS id, username || ' - ' || full_name AS title FROM mk_dfusr
WHERE is_active = true ORDER BY username
