#include "base/settings.h"

#include "base/env_files.h"
#include "base/utf8.h"

namespace korvel {
namespace {

std::string trimmed(const char* name) { return std::string(text::trim_space(base::env(name))); }

void text_or_default(std::string& field, const char* name) {
  if (std::string v = trimmed(name); !v.empty()) field = std::move(v);
}

}  // namespace

Settings Settings::from_env() {
  Settings s;
  s.postgres_conn = base::env("POSTGRES_CONN");
  s.mssql_conn = base::env("MSSQL_CONN");
  s.postgres_max_open_conns = base::env_positive("POSTGRES_MAX_OPEN_CONNS", s.postgres_max_open_conns);
  s.postgres_max_idle_conns = base::env_positive("POSTGRES_MAX_IDLE_CONNS", s.postgres_max_open_conns);
  if (std::string v = base::env("MSSQL_ODBC_DRIVER"); !v.empty()) s.mssql_odbc_driver = v;
  s.mssql_login_timeout_seconds = base::env_positive("MSSQL_LOGIN_TIMEOUT_SECONDS", s.mssql_login_timeout_seconds);

  s.jwt_secret = base::env("JWT_SECRET");
  s.admin_reset_default_password = base::env("ADMIN_RESET_DEFAULT_PASSWORD");
  s.login_max_failures_per_address =
      base::env_positive("LOGIN_MAX_FAILURES_PER_ADDRESS", s.login_max_failures_per_address);
  s.login_max_failures_per_user = base::env_positive("LOGIN_MAX_FAILURES_PER_USER", s.login_max_failures_per_user);
  s.login_failure_window_seconds =
      base::env_positive("LOGIN_FAILURE_WINDOW_SECONDS", s.login_failure_window_seconds);

  if (std::string v = base::env("APP_FRONTEND_URL"); !v.empty()) s.app_frontend_url = v;
  s.frontend_url = base::env("FRONTEND_URL");
  s.ui_dir = trimmed("UI_DIR");

  s.listen_addr = base::env("LISTEN_ADDR");
  s.http_max_body_bytes = base::env_positive("HTTP_MAX_BODY_BYTES", s.http_max_body_bytes);
  s.http_read_timeout_seconds = base::env_positive("HTTP_READ_TIMEOUT_SECONDS", s.http_read_timeout_seconds);
  s.http_write_timeout_seconds = base::env_positive("HTTP_WRITE_TIMEOUT_SECONDS", s.http_write_timeout_seconds);
  s.http_worker_threads = base::env_positive("HTTP_WORKER_THREADS", s.http_worker_threads);
  s.http_max_connections = base::env_positive("HTTP_MAX_CONNECTIONS", s.http_max_connections);
  s.shutdown_grace_seconds = base::env_positive("SHUTDOWN_GRACE_SECONDS", s.shutdown_grace_seconds);

  text_or_default(s.activity_spool_dir, "ACTIVITY_SPOOL_DIR");
  s.activity_spool_max_bytes = base::env_positive("ACTIVITY_SPOOL_MAX_BYTES", s.activity_spool_max_bytes);
  s.order_max_lines = base::env_positive("ORDER_MAX_LINES", s.order_max_lines);

  s.metrics_token = base::env("METRICS_TOKEN");
  text_or_default(s.log_level, "LOG_LEVEL");

  s.azure_tenant_id = trimmed("AZURE_TENANT_ID");
  s.azure_client_id = trimmed("AZURE_CLIENT_ID");
  s.azure_client_secret = trimmed("AZURE_CLIENT_SECRET");
  s.mail_from = trimmed("MAIL_FROM");
  s.mail_reply_to = trimmed("MAIL_REPLY_TO");
  s.mail_internal_domain = trimmed("MAIL_INTERNAL_DOMAIN");
  text_or_default(s.azure_authority_url, "AZURE_AUTHORITY_URL");
  text_or_default(s.graph_base_url, "GRAPH_BASE_URL");
  return s;
}

}  // namespace korvel
