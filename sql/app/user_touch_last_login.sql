UPDATE mk_dfusr SET last_login_at = $1, updated_at = $1 WHERE id = $2
