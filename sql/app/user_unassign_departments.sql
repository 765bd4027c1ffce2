DELETE FROM dfusr_dprt WHERE dfusr_id = $1
