-- The route row of (path template $1, method $2) with the three levels of the
-- chain for its pair, each as a lateral join, so the pair never travels back
-- to the service in between. `found` tells "no row" (NULL after the outer
-- join) from a row whose flag is NULL. An empty department list $5 matches no
-- level-2 row, as the chain skips that level.
SELECT r.module_code, r.action, u.found, u.allowed, d.found, d.allowed, p.found, p.allowed
FROM mk_sys_routes r
LEFT JOIN LATERAL (SELECT true AS found, allowed FROM mk_sys_user_permissions
  WHERE user_id = $3::bigint AND module_code = r.module_code AND action = r.action LIMIT 1) u ON true
LEFT JOIN LATERAL (SELECT true AS found, allowed FROM vw_role_dept_permissions
  WHERE role_id = $4::bigint AND department_code IN (SELECT UNNEST($5::text[]))
  AND module_code = r.module_code AND action = r.action ORDER BY allowed DESC LIMIT 1) d ON true
LEFT JOIN LATERAL (SELECT true AS found, allowed FROM mk_sys_role_permissions
  WHERE role_id = $4::bigint AND module_code = r.module_code AND action = r.action LIMIT 1) p ON true
WHERE r.path = $1 AND r.method = $2
