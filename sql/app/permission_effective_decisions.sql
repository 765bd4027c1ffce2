-- What the permission chain decides for user $1 of role $2 in departments
-- $3 (an empty array skips level 2) on every registered pair; with $4 true
-- once per route (path, module, action), otherwise once per pair with an
-- empty path. Each level keeps one row per pair, chosen as the chain
-- chooses it: the override row, the department grant with the highest flag
-- (true before false; NULL first, as ORDER BY allowed DESC puts it, so an
-- unreadable flag fails the pair as it fails the chain), the role grant.
-- The first level with a row decides; a pair no level mentions is denied.
WITH targets AS (
  SELECT DISTINCT module_code, action, CASE WHEN $4::boolean THEN path ELSE '' END AS path FROM mk_sys_routes),
l1 AS (
  SELECT DISTINCT ON (module_code, action) module_code, action, allowed
  FROM mk_sys_user_permissions WHERE user_id = $1
  ORDER BY module_code, action),
l2 AS (
  SELECT DISTINCT ON (module_code, action) module_code, action, allowed
  FROM vw_role_dept_permissions WHERE role_id = $2 AND department_code = ANY($3::text[])
  ORDER BY module_code, action, allowed DESC),
l3 AS (
  SELECT DISTINCT ON (module_code, action) module_code, action, allowed
  FROM mk_sys_role_permissions WHERE role_id = $2
  ORDER BY module_code, action)
SELECT t.module_code, t.action, t.path,
       CASE WHEN l1.module_code IS NOT NULL THEN l1.allowed
            WHEN l2.module_code IS NOT NULL THEN l2.allowed
            WHEN l3.module_code IS NOT NULL THEN l3.allowed
            ELSE false END AS allowed
FROM targets t
LEFT JOIN l1 ON l1.module_code = t.module_code AND l1.action = t.action
LEFT JOIN l2 ON l2.module_code = t.module_code AND l2.action = t.action
LEFT JOIN l3 ON l3.module_code = t.module_code AND l3.action = t.action
ORDER BY t.path, t.module_code, t.action
