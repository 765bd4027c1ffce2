-- The active older user (dfusr) with this login code or e-mail address,
-- without regard to case.
SELECT u.id, u.code, COALESCE(u.upass,''), u.is_active, COALESCE(u.email,''), COALESCE(u.dfrole_id,0),
       COALESCE(dr.code,''), COALESCE(u.force_password_change,false)
FROM dfusr u LEFT JOIN dfrole dr ON dr.id = u.dfrole_id
WHERE u.is_active = true AND (LOWER(u.code) = LOWER($1) OR LOWER(u.email) = LOWER($1))
LIMIT 1
