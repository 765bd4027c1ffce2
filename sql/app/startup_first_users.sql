-- The first legacy users, listed at start-up to show the database answers.
SELECT id, code FROM dfusr ORDER BY id LIMIT 10
