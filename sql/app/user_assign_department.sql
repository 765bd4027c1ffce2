INSERT INTO dfusr_dprt (dfusr_id, dprt_id, is_active) SELECT $1, id, true FROM mk_dprt WHERE code = $2
ON CONFLICT DO NOTHING
