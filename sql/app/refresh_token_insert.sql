INSERT INTO mk_refresh_tokens (mk_user_id, token_hash, expires_at) VALUES ($1, $2, $3)
