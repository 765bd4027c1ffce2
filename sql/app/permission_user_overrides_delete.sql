-- Removes every override of the user (the first step of replacing the set).
DELETE FROM mk_sys_user_permissions WHERE user_id = $1
