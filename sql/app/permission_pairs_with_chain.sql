-- Every registered pair with the three levels of the chain for user $1 of
-- role $2 in departments $3, each level read exactly as
-- route_guard_route_with_chain reads it for one route, so that the guard's
-- walk (PermissionRepository::DecidePermissionChain) decides every pair as
-- it decides a request. `found` tells "no row" from a row whose flag is
-- NULL; an empty department list matches no level-2 row, as the chain skips
-- that level. Ordered by module and action.
SELECT r.module_code, r.action, u.found, u.allowed, d.found, d.allowed, p.found, p.allowed
FROM (SELECT DISTINCT module_code, action FROM mk_sys_routes) r
LEFT JOIN LATERAL (SELECT true AS found, allowed FROM mk_sys_user_permissions
  WHERE user_id = $1::bigint AND module_code = r.module_code AND action = r.action LIMIT 1) u ON true
LEFT JOIN LATERAL (SELECT true AS found, allowed FROM vw_role_dept_permissions
  WHERE role_id = $2::bigint AND department_code IN (SELECT UNNEST($3::text[]))
  AND module_code = r.module_code AND action = r.action ORDER BY allowed DESC LIMIT 1) d ON true
LEFT JOIN LATERAL (SELECT true AS found, allowed FROM mk_sys_role_permissions
  WHERE role_id = $2::bigint AND module_code = r.module_code AND action = r.action LIMIT 1) p ON true
ORDER BY r.module_code, r.action
