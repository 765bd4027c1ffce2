-- One row per role and department that has grants, with the titles and the
-- flags folded by lower-cased "module|action" (a grant in any spelling
-- wins). $1 is the search text ('' for all): role title, department title
-- or code, or role id containing it.
WITH role_depts AS (
  SELECT DISTINCT role_id, department_code FROM mk_sys_role_department_permissions
), base AS (
  SELECT rd.role_id,
         COALESCE(NULLIF(r.title, ''), r.code, rd.role_id::text) AS role_title,
         rd.department_code,
         COALESCE(d.title, rd.department_code) AS department_title
  FROM role_depts rd
  LEFT JOIN dfrole r ON r.id = rd.role_id
  LEFT JOIN mk_dprt d ON d.code = rd.department_code
  WHERE $1 = ''
     OR COALESCE(NULLIF(r.title, ''), r.code) ILIKE '%' || $1 || '%'
     OR d.title ILIKE '%' || $1 || '%'
     OR rd.department_code ILIKE '%' || $1 || '%'
     OR rd.role_id::text ILIKE '%' || $1 || '%'
), agg AS (
  SELECT p.role_id, p.department_code, lower(p.module_code) AS module_code, lower(p.action) AS action,
         BOOL_OR(p.allowed) AS has_allowed
  FROM mk_sys_role_department_permissions p
  JOIN base b ON b.role_id = p.role_id AND b.department_code = p.department_code
  GROUP BY p.role_id, p.department_code, lower(p.module_code), lower(p.action)
)
SELECT b.role_id, b.role_title, b.department_code, b.department_title,
       COALESCE((SELECT jsonb_object_agg(a.module_code || '|' || a.action, a.has_allowed)
                 FROM agg a WHERE a.role_id = b.role_id AND a.department_code = b.department_code),
                '{}'::jsonb) AS module_flags
FROM base b
ORDER BY b.role_title, b.department_title
