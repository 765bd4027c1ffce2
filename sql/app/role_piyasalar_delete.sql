DELETE FROM dfrole_piyasa WHERE dfrole_id = $1
