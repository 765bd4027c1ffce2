-- Every (module, action) pair that a route or a role+department grant names,
-- lower-cased, once each.
SELECT DISTINCT lower(module_code) AS module_code, lower(action) AS action FROM (
SELECT module_code, action FROM mk_sys_routes UNION ALL
SELECT module_code, action FROM mk_sys_role_department_permissions) pairs
WHERE module_code IS NOT NULL AND action IS NOT NULL ORDER BY 1, 2
