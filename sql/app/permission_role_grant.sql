-- Level 3 of the permission chain: the role's own grant of one pair.
SELECT allowed FROM mk_sys_role_permissions WHERE role_id = $1 AND module_code = $2 AND action = $3
