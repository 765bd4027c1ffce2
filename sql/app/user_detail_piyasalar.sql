SELECT p.code, p.title FROM dfusr_piyasa up JOIN mk_sales_piy p ON p.code = up.piyasa_code
WHERE up.dfusr_id = $1 AND up.is_allowed = true ORDER BY p.code
