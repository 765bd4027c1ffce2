-- The role's grants as the role permission screen lists them.
SELECT module_code, action, allowed FROM mk_sys_role_permissions WHERE role_id = $1
