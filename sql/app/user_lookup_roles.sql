SELECT id, code, title FROM dfrole ORDER BY code
