-- Every application user: one row per linked ERP account, with the names of
-- its roles, departments and markets.
SELECT u.id, u.username AS code, u.is_active, n.username AS nebim_username, n.user_group_code,
       COALESCE(string_agg(DISTINCT r.code, ', '), '') AS role_names,
       COALESCE(string_agg(DISTINCT d.title, ', '), '') AS department_names,
       COALESCE(string_agg(DISTINCT p.title, ', '), '') AS piyasa_names
FROM mk_dfusr u
LEFT JOIN dfusr_nebim_user un ON un.dfusr_id = u.id
LEFT JOIN mk_nebim_user n ON n.id = un.mk_nebim_user_id
LEFT JOIN dfrole_usr uru ON uru.dfusr_id = u.id
LEFT JOIN dfrole r ON r.id = uru.dfrole_id
LEFT JOIN dfusr_dprt ud ON ud.dfusr_id = u.id
LEFT JOIN mk_dprt d ON d.id = ud.dprt_id
LEFT JOIN dfusr_piyasa up ON up.dfusr_id = u.id
LEFT JOIN mk_sales_piy p ON p.code = up.piyasa_code
GROUP BY u.id, u.username, u.is_active, n.username, n.user_group_code
ORDER BY u.username
