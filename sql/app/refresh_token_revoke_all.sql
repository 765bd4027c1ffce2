UPDATE mk_refresh_tokens SET revoked_at = now() WHERE mk_user_id = $1 AND revoked_at IS NULL
