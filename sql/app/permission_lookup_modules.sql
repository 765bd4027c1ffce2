-- The modules as {value, label} options, in their registration order.
SELECT code AS value, name AS label FROM mk_sys_modules ORDER BY id
