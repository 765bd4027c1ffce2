-- The id of the role with code $1 (case-insensitive).
SELECT id FROM dfrole WHERE LOWER(code)=LOWER($1)
