-- A temporary password that must be changed at the next login.
UPDATE mk_dfusr SET password_hash = $1, force_password_change = true, password_updated_at = NOW(), updated_at = NOW()
WHERE id = $2
RETURNING id
