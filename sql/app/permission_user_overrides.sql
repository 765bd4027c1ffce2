-- The user's overrides, in pair order.
SELECT user_id, module_code, action, allowed FROM mk_sys_user_permissions WHERE user_id = $1
ORDER BY module_code, action
