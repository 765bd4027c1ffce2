SELECT id, username, is_active, COALESCE(full_name,''), COALESCE(email,''), COALESCE(mobile,''),
       COALESCE(address,''), (password_hash IS NOT NULL AND password_hash <> '') AS has_password
FROM mk_dfusr WHERE id = $1
