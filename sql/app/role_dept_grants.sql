-- The role's grants within one department.
SELECT rdp.module_code, rdp.action, rdp.allowed FROM vw_role_dept_permissions rdp
WHERE rdp.role_id = $1 AND rdp.department_code = $2 ORDER BY rdp.module_code, rdp.action
