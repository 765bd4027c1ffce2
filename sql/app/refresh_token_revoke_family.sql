-- Ends every usable token of the login the token with this hash belongs to
-- (a replay, a logout). The family is the id of the login's first token,
-- which itself carries a NULL family_id.
WITH f AS (SELECT coalesce(family_id, id) AS family FROM mk_refresh_tokens WHERE token_hash = $1)
UPDATE mk_refresh_tokens t SET revoked_at = now()
FROM f
WHERE t.revoked_at IS NULL AND (t.id = f.family OR t.family_id = f.family)
