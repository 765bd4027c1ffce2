-- The password of a redeemed reset link; a deactivated user gets no row.
UPDATE mk_dfusr SET password_hash = $1, force_password_change = false, password_updated_at = NOW(), updated_at = NOW()
WHERE id = $2 AND is_active = true
RETURNING id
