SELECT code, title FROM mk_sales_piy WHERE is_active = true ORDER BY code
