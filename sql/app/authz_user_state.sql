-- A user's standing as it is now, for the route guard: whether the account
-- is active and must change its password, its active departments (sorted,
-- as a login's token lists them) and every role it holds, ordered by id.
-- No row: the user no longer exists.
SELECT u.is_active, u.force_password_change,
       (SELECT COALESCE(json_agg(DISTINCT d.code), '[]')
        FROM dfusr_dprt ud JOIN mk_dprt d ON d.id = ud.dprt_id
        WHERE ud.dfusr_id = u.id AND ud.is_active = true AND d.code IS NOT NULL)::text,
       (SELECT COALESCE(json_agg(json_build_array(r.id, COALESCE(r.code, '')) ORDER BY r.id), '[]')
        FROM dfrole_usr ru JOIN dfrole r ON r.id = ru.dfrole_id
        WHERE ru.dfusr_id = u.id)::text
FROM mk_dfusr u
WHERE u.id = $1
