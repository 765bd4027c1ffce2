-- $4: the family (the id of its login's first token); NULL starts a new one,
-- whose family is then the new row's own id.
INSERT INTO mk_refresh_tokens (mk_user_id, token_hash, expires_at, family_id) VALUES ($1, $2, $3, $4)
