-- A new user without a password: it sets one through the reset mail and must
-- change it at the first login.
INSERT INTO mk_dfusr (username, is_active, full_name, email, mobile, address, force_password_change, updated_at)
VALUES ($1, $2, $3, $4, $5, $6, true, NOW())
RETURNING id
