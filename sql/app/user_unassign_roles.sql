DELETE FROM dfrole_usr WHERE dfusr_id = $1
