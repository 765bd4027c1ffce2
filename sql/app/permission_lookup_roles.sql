-- Roles as {id, title} options of the permission screens; a role without a title shows its code.
SELECT id::text AS id, COALESCE(NULLIF(title,''), code) AS title FROM dfrole
ORDER BY COALESCE(NULLIF(title,''), code)
