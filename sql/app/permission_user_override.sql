-- Level 1 of the permission chain: the user's override of one pair.
SELECT allowed FROM mk_sys_user_permissions WHERE user_id = $1 AND module_code = $2 AND action = $3 LIMIT 1
