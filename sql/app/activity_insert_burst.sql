-- Stores activity entries passed as one JSON array of records ($1): the
-- entries of a burst one by one when the burst was refused, and the spool
-- when it is replayed. An entry already stored (same log_id) is skipped.
INSERT INTO mk_user_activity_log (log_id, created_at, dfusr_id, username, role_code, action_type,
    action_category, action_target, description, ip_address, user_agent, session_id, request_started_at,
    request_finished_at, duration_ms, http_status, is_success, error_message, target_dfusr_id, target_username,
    change_before, change_after, user_id)
SELECT e.log_id, e.created_at, e.dfusr_id, e.username, e.role_code, e.action_type, e.action_category,
    e.action_target, e.description, e.ip_address, e.user_agent, e.session_id, e.request_started_at,
    e.request_finished_at, e.duration_ms, e.http_status, e.is_success, e.error_message, e.target_dfusr_id,
    e.target_username, e.change_before::jsonb, e.change_after::jsonb, e.user_id
FROM json_to_recordset($1::json) AS e(log_id uuid, created_at timestamptz, dfusr_id bigint, username text,
    role_code text, action_type text, action_category text, action_target text, description text,
    ip_address text, user_agent text, session_id text, request_started_at timestamptz,
    request_finished_at timestamptz, duration_ms bigint, http_status integer, is_success boolean,
    error_message text, target_dfusr_id bigint, target_username text, change_before text, change_after text,
    user_id uuid)
ON CONFLICT (log_id) DO NOTHING
