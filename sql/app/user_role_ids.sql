-- The role ids of a user, in database order.
SELECT dfrole_id FROM dfrole_usr WHERE dfusr_id = $1
