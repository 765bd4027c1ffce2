-- Ends the usable token with hash $1, or tells what became of it. One row:
--   use     'renewed' (it was usable and is spent now), 'spent_recently'
--           (spent or revoked within the last $2 seconds, or being spent at
--           this moment by another request), 'replayed' (spent longer ago)
--           or 'expired'; no row: never issued
--   owner, family (a NULL family_id is a family of the token's own)
-- The row lock of the UPDATE lets only one of two simultaneous uses see
-- revoked_at still NULL; the other one reads the row as it was before and
-- counts as spent just now, so a double send never looks like a replay.
WITH spent AS (
    UPDATE mk_refresh_tokens SET revoked_at = now()
    WHERE token_hash = $1 AND revoked_at IS NULL AND expires_at > now()
    RETURNING mk_user_id, coalesce(family_id, id) AS family
)
SELECT 'renewed', mk_user_id, family FROM spent
UNION ALL
SELECT CASE WHEN t.revoked_at IS NULL AND t.expires_at <= now() THEN 'expired'
            WHEN t.revoked_at IS NULL OR t.revoked_at > now() - make_interval(secs => $2) THEN 'spent_recently'
            ELSE 'replayed' END,
       t.mk_user_id, coalesce(t.family_id, t.id)
FROM mk_refresh_tokens t
WHERE t.token_hash = $1 AND NOT EXISTS (SELECT 1 FROM spent)
