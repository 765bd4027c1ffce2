-- Moves the copied chunk into the log; an entry already stored (same
-- log_id: written before a crash, or its position not yet saved) is skipped.
INSERT INTO mk_user_activity_log (log_id, created_at, dfusr_id, username, role_code, action_type,
    action_category, action_target, description, ip_address, user_agent, session_id, request_started_at,
    request_finished_at, duration_ms, http_status, is_success, error_message, target_dfusr_id, target_username,
    change_before, change_after, user_id)
SELECT log_id, created_at, dfusr_id, username, role_code, action_type, action_category, action_target,
    description, ip_address, user_agent, session_id, request_started_at, request_finished_at, duration_ms,
    http_status, is_success, error_message, target_dfusr_id, target_username, change_before, change_after, user_id
FROM activity_replay
ON CONFLICT (log_id) DO NOTHING
