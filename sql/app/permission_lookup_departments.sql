-- Active departments as {id, title} options of the permission screens.
SELECT code AS id, title AS title FROM mk_dprt WHERE is_active = true ORDER BY title
