SELECT d.code, d.title FROM dfusr_dprt ud JOIN mk_dprt d ON d.id = ud.dprt_id
WHERE ud.dfusr_id = $1 AND ud.is_active = true ORDER BY d.code
