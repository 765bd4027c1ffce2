-- One role of a user whose account row named none.
SELECT dfrole_id FROM dfrole_usr WHERE dfusr_id = $1 LIMIT 1
