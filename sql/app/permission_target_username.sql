-- The user name of the user whose overrides changed, for the activity entry.
SELECT username FROM mk_dfusr WHERE id = $1
