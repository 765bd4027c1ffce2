-- The grants of the roles $1 with each role's code, for the permission screens
-- and the activity log.
SELECT rp.role_id, rol.code, rp.module_code, rp.action, rp.allowed
FROM mk_sys_role_permissions rp JOIN dfrole rol ON rol.id = rp.role_id
WHERE rp.role_id = ANY($1) ORDER BY rol.id, rp.module_code, rp.action
