SELECT n.username, n.user_group_code FROM dfusr_nebim_user un JOIN mk_nebim_user n ON n.id = un.mk_nebim_user_id
WHERE un.dfusr_id = $1 ORDER BY n.username
