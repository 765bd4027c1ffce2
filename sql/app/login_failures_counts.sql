-- Every instance's failed logins within the window, per address and user
-- name: all of them (for the address) and those no successful login has
-- cleared since (for the name). $1 window in seconds.
SELECT address, username, sum(failures)::bigint, COALESCE(sum(failures) FILTER (WHERE NOT name_cleared), 0)::bigint
FROM mk_login_failures
WHERE failed_at > now() - make_interval(secs => $1::bigint)
GROUP BY address, username
