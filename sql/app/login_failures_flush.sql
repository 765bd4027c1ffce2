-- One round of an instance's failed logins, in one statement: rows older
-- than the window go, a user name that logged in from an address has its
-- earlier failures there (of every instance) no longer counted for the name
-- (they still count for the address), and the new failures are added.
-- $1 instance, $2 window in seconds, $3/$4 addresses and names cleared,
-- $5/$6/$7/$8 address, name, count and name_cleared of each new row.
WITH expired AS (
  DELETE FROM mk_login_failures WHERE failed_at < now() - make_interval(secs => $2::bigint)
), cleared AS (
  UPDATE mk_login_failures f SET name_cleared = true
  FROM unnest($3::text[], $4::text[]) AS c(address, username)
  WHERE f.address = c.address AND f.username = c.username AND NOT f.name_cleared
)
INSERT INTO mk_login_failures (instance_id, address, username, failures, name_cleared)
SELECT $1, n.address, n.username, n.failures, n.name_cleared
FROM unnest($5::text[], $6::text[], $7::bigint[], $8::boolean[]) AS n(address, username, failures, name_cleared)
