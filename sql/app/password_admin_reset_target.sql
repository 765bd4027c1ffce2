-- Whether the user holds the administrator role (by any of its roles, the
-- same test as Claims' IsAdmin); no row when the user does not exist.
SELECT EXISTS (SELECT 1 FROM dfrole_usr ru JOIN dfrole r ON r.id = ru.dfrole_id
               WHERE ru.dfusr_id = u.id AND lower(btrim(r.code)) = 'admin')
FROM mk_dfusr u WHERE u.id = $1
