SELECT code AS value, title AS label FROM mk_sales_piy WHERE is_active = true ORDER BY code
