SELECT r.code FROM dfrole_usr ur JOIN dfrole r ON r.id = ur.dfrole_id WHERE ur.dfusr_id = $1 ORDER BY r.code
