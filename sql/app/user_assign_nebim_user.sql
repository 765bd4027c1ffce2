INSERT INTO dfusr_nebim_user (dfusr_id, mk_nebim_user_id) SELECT $1, id FROM mk_nebim_user
WHERE username = $2 ON CONFLICT DO NOTHING
