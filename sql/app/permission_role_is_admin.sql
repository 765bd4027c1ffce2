-- Whether the role $1 is the administrator role (by its id or by the code the
-- access token's IsAdmin looks at).
SELECT $1::bigint = 3 OR EXISTS (SELECT 1 FROM dfrole r WHERE r.id = $1 AND lower(btrim(r.code)) = 'admin')
