-- The front-end routes a role may open.
SELECT route FROM mkdf_rol_per WHERE role_id = $1 AND can_access = true
