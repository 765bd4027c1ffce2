-- The id of the role with code 'admin', whom the start-up seed grants everything.
SELECT id FROM dfrole WHERE code = 'admin'
