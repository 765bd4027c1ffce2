UPDATE mk_dfusr SET password_hash = $1, force_password_change = false, password_updated_at = NOW(), updated_at = NOW()
WHERE id = $2
