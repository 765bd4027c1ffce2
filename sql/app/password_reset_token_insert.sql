INSERT INTO dfusr_password_reset (dfusr_id, token, expires_at) VALUES ($1, $2, $3)
