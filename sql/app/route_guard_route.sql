-- The route row of (path template $1, method $2): the pair that guards it.
SELECT module_code, action FROM mk_sys_routes WHERE path = $1 AND method = $2
