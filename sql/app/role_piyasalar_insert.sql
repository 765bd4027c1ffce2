INSERT INTO dfrole_piyasa (dfrole_id, piyasa_code, is_allowed) VALUES ($1, $2, true) ON CONFLICT DO NOTHING
