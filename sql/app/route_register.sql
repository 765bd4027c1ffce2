-- Records a route with the module and action that guard it.
INSERT INTO mk_sys_routes (path, method, module_code, action) VALUES ($1, $2, $3, $4)
ON CONFLICT (path, method) DO UPDATE SET module_code = EXCLUDED.module_code, action = EXCLUDED.action
