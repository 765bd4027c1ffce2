-- The market codes the user is allowed.
SELECT piyasa_code FROM dfusr_piyasa WHERE dfusr_id = $1 AND is_allowed = true
