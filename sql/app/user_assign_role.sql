-- A role by code; a code that names no role inserts nothing.
INSERT INTO dfrole_usr (dfusr_id, dfrole_id) SELECT $1, id FROM dfrole WHERE code = $2 ON CONFLICT DO NOTHING
