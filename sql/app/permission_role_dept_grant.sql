-- Level 2 of the permission chain: the role's grant of one pair within any of
-- the departments $2; true sorts first, so a grant in any one department wins
-- over a denial in another.
SELECT allowed FROM vw_role_dept_permissions WHERE role_id = $1
AND department_code IN (SELECT UNNEST($2::text[])) AND module_code = $3 AND action = $4
ORDER BY allowed DESC LIMIT 1
