SELECT email FROM mk_dfusr WHERE id = $1 AND is_active = true
