-- Whether the user holds the administrator role (by its id or by the code the
-- access token's IsAdmin looks at).
SELECT EXISTS (SELECT 1 FROM dfrole_usr ur JOIN dfrole r ON r.id = ur.dfrole_id
WHERE ur.dfusr_id = $1 AND (r.id = 3 OR lower(btrim(r.code)) = 'admin'))
