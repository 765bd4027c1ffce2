-- A chunk of spooled activity entries as COPY text, the columns in the
-- order of activity_copy.
COPY activity_replay (log_id, created_at, dfusr_id, username, role_code, action_type, action_category,
    action_target, description, ip_address, user_agent, session_id, request_started_at, request_finished_at,
    duration_ms, http_status, is_success, error_message, target_dfusr_id, target_username, change_before,
    change_after, user_id) FROM STDIN
