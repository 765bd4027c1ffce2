SELECT id, code, title FROM mk_dprt WHERE is_active = true ORDER BY code
