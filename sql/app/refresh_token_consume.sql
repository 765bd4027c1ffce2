-- Ends the usable token with this hash and returns its owner. One statement:
-- the row lock of the UPDATE lets only one of two simultaneous uses see
-- revoked_at still NULL.
UPDATE mk_refresh_tokens SET revoked_at = now()
WHERE token_hash = $1 AND revoked_at IS NULL AND expires_at > now()
RETURNING mk_user_id
