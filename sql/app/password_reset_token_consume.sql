-- Marks the usable reset token used and returns its user. The row lock of
-- the UPDATE lets only one of two simultaneous redemptions see used_at
-- still NULL.
UPDATE dfusr_password_reset SET used_at = now()
WHERE token = $1 AND used_at IS NULL AND expires_at > now()
RETURNING dfusr_id
