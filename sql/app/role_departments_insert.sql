INSERT INTO dfrole_dprt (dfrole_id, dprt_id, is_allowed) SELECT $1, id, true FROM mk_dprt
WHERE code = $2 ON CONFLICT DO NOTHING
