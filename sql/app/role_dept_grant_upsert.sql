-- Sets the role's grant of one pair within one department, adding the row when there is none.
INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, allowed)
VALUES ($1, $2, $3, $4, $5)
ON CONFLICT ON CONSTRAINT uq_role_dept_module_action DO UPDATE SET allowed = EXCLUDED.allowed
