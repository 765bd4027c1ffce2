-- The market code is stored unchecked.
INSERT INTO dfusr_piyasa (dfusr_id, piyasa_code, is_allowed) VALUES ($1, $2, true) ON CONFLICT DO NOTHING
