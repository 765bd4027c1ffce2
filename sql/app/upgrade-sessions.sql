-- Brings an existing application database up to the refresh-token families
-- (see the README, "Installing as a service" -> Updating). Safe to run again:
-- every step is skipped where it is already done. Tokens issued before keep
-- working: a NULL family is a family of the token's own.
--   psql "$POSTGRES_CONN" -v ON_ERROR_STOP=1 -f sql/app/upgrade-sessions.sql

-- The id of the login's first token; NULL on that first token itself.
ALTER TABLE mk_refresh_tokens ADD COLUMN IF NOT EXISTS family_id bigint;
-- A replay or a logout ends the usable tokens of one family.
CREATE INDEX IF NOT EXISTS ix_mk_refresh_tokens_family_open ON mk_refresh_tokens (family_id) WHERE revoked_at IS NULL;
