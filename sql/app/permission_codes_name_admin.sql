-- Whether any of the role codes $1 (matched exactly) names the administrator
-- role (by its id or by the code the access token's IsAdmin looks at).
SELECT EXISTS (SELECT 1 FROM dfrole r WHERE r.code = ANY($1::text[]) AND (r.id = 3 OR lower(btrim(r.code)) = 'admin'))
