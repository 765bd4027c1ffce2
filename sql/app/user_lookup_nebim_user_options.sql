-- Columns in alphabetical order, as this answer is built from key-value pairs.
SELECT username || ' (' || user_group_code || ')' AS label, user_group_code, username AS value
FROM mk_nebim_user WHERE is_active = true ORDER BY username
