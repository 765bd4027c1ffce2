DELETE FROM dfusr_nebim_user WHERE dfusr_id = $1
