SELECT code AS value, title AS label FROM mk_dprt WHERE is_active = true ORDER BY code
