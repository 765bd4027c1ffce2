-- The user's reset links still open, dropped once the password has changed
-- by any way (a redeemed link, the own change, an administrator's reset):
-- a link mailed before must not set another password later. A dropped link
-- is answered as one never issued; the redeemed one is used already and stays.
DELETE FROM dfusr_password_reset WHERE dfusr_id = $1 AND used_at IS NULL
