DELETE FROM dfusr_piyasa WHERE dfusr_id = $1
