SELECT code AS value, code AS label FROM dfrole ORDER BY code
