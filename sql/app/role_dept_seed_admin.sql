-- Gives role $1 an allowing grant for every registered pair in every
-- department, leaving existing rows (denials too) alone.
INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, allowed)
SELECT $1, d.code, r.module_code, r.action, true
FROM mk_dprt d CROSS JOIN (SELECT DISTINCT module_code, action FROM mk_sys_routes) r
ON CONFLICT (role_id, department_code, module_code, action) DO NOTHING
