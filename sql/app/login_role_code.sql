SELECT code FROM dfrole WHERE id = $1
