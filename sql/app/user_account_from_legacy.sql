-- An older user migrated into mk_dfusr under its own id with a new hash and
-- a forced password change. The older record read at login carries no full
-- name, mobile or address, so an existing row keeps its own values.
INSERT INTO mk_dfusr (id, username, email, full_name, mobile, address, is_active, password_hash,
                      force_password_change, created_at, updated_at)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, true, now(), now())
ON CONFLICT (id) DO UPDATE SET email = EXCLUDED.email, password_hash = EXCLUDED.password_hash,
                               force_password_change = true, updated_at = now()
RETURNING id, username, COALESCE(email,''), is_active, COALESCE(password_hash,''), force_password_change,
          (EXTRACT(EPOCH FROM password_updated_at) * 1000000)::bigint,
          (EXTRACT(EPOCH FROM created_at) * 1000000)::bigint,
          (EXTRACT(EPOCH FROM updated_at) * 1000000)::bigint,
          (EXTRACT(EPOCH FROM last_login_at) * 1000000)::bigint
