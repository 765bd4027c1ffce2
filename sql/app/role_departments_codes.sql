-- The department codes of role $1, sorted, as POST /api/roles/{id}/departments
-- takes them. No row: no such role; a role without departments gives one row
-- with a NULL code.
SELECT d.code FROM dfrole r
LEFT JOIN dfrole_dprt rd ON rd.dfrole_id = r.id AND rd.is_allowed
LEFT JOIN mk_dprt d ON d.id = rd.dprt_id
WHERE r.id = $1
ORDER BY d.code
