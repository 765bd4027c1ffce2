-- One override of a replaced set.
INSERT INTO mk_sys_user_permissions (user_id, module_code, action, allowed) VALUES ($1, $2, $3, $4)
