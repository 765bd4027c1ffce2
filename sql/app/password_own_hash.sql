SELECT password_hash FROM mk_dfusr WHERE id = $1
