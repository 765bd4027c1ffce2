-- Grants the administrator role (id 3) a route's permission unless it is already decided.
INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed)
SELECT id, $1, $2, true FROM dfrole WHERE id = 3 ON CONFLICT DO NOTHING
