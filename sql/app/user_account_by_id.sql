-- An application user with its role, active departments and ERP account, by id.
-- Timestamps as microseconds since the epoch.
SELECT u.id, u.username, COALESCE(u.email,''), u.is_active, COALESCE(u.password_hash,''),
       u.force_password_change, COALESCE(r.id, 0), COALESCE(r.code, ''),
       COALESCE(array_agg(DISTINCT d.code) FILTER (WHERE d.code IS NOT NULL), '{}'),
       COALESCE(MAX(n.username), ''), COALESCE(MAX(n.user_group_code::text), ''),
       (EXTRACT(EPOCH FROM u.password_updated_at) * 1000000)::bigint,
       (EXTRACT(EPOCH FROM u.created_at) * 1000000)::bigint,
       (EXTRACT(EPOCH FROM u.updated_at) * 1000000)::bigint,
       (EXTRACT(EPOCH FROM u.last_login_at) * 1000000)::bigint
FROM mk_dfusr u
LEFT JOIN dfrole_usr ru ON ru.dfusr_id = u.id
LEFT JOIN dfrole r ON r.id = ru.dfrole_id
LEFT JOIN dfusr_dprt ud ON ud.dfusr_id = u.id AND ud.is_active = true
LEFT JOIN mk_dprt d ON d.id = ud.dprt_id
LEFT JOIN dfusr_nebim_user un ON un.dfusr_id = u.id
LEFT JOIN mk_nebim_user n ON n.id = un.mk_nebim_user_id AND n.is_active = true
WHERE u.id = $1
GROUP BY u.id, r.id
LIMIT 1
