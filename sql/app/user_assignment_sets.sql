-- The four assignment sets of a user as stored, each in code order.
SELECT ARRAY(SELECT r.code FROM dfrole_usr ur JOIN dfrole r ON r.id = ur.dfrole_id
             WHERE ur.dfusr_id = $1 ORDER BY 1)::text,
       ARRAY(SELECT d.code || ':' || ud.is_active FROM dfusr_dprt ud JOIN mk_dprt d ON d.id = ud.dprt_id
             WHERE ud.dfusr_id = $1 ORDER BY 1)::text,
       ARRAY(SELECT piyasa_code || ':' || is_allowed FROM dfusr_piyasa WHERE dfusr_id = $1 ORDER BY 1)::text,
       ARRAY(SELECT n.username FROM dfusr_nebim_user un JOIN mk_nebim_user n ON n.id = un.mk_nebim_user_id
             WHERE un.dfusr_id = $1 ORDER BY 1)::text
