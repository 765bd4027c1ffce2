-- Sets the role's grant of one pair, adding the row when there is none.
INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES ($1, $2, $3, $4)
ON CONFLICT (role_id, module_code, action) DO UPDATE SET allowed = EXCLUDED.allowed
