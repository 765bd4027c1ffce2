DELETE FROM dfrole_dprt WHERE dfrole_id = $1
