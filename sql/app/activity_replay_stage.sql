-- A table of the replay's transaction for one chunk of the spool: COPY
-- fills it fast, and the insert from it skips entries already stored, which
-- COPY into the log itself could not. Dropped at the commit.
CREATE TEMP TABLE activity_replay (LIKE mk_user_activity_log) ON COMMIT DROP
