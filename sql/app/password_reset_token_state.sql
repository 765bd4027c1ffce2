-- What a presented reset token would meet now: used, expired (no row: unknown).
SELECT used_at IS NOT NULL, expires_at <= now() FROM dfusr_password_reset WHERE token = $1
