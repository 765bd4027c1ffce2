#pragma once
// Every setting of the service, read from the environment once at start-up
// (after the ".env" and "mail.env" files are loaded) and handed down. No
// code outside base/ and app/ reads the environment.
#include <string>
#include <vector>

namespace korvel {

// One setting as --help and the example environment file show it.
struct SettingDoc {
  std::string name;     // the environment variable
  std::string meaning;
  std::string default_value;  // as shown; "" when there is none
};

// Twice the processors this process sees: a statement's place is held from
// its sending until its worker runs again after the answer, so about half
// of that time the statement uses no processor of the database.
long default_active_statements();

struct Settings {
  // Databases
  std::string postgres_conn;         // POSTGRES_CONN
  std::string mssql_conn;            // MSSQL_CONN
  long postgres_max_open_conns = 30;  // POSTGRES_MAX_OPEN_CONNS
  long postgres_max_idle_conns = 30;  // POSTGRES_MAX_IDLE_CONNS (default: the open limit)
  // POSTGRES_ACTIVE_STATEMENTS: 0 to 1024 (0: no limit); default twice the processors
  long postgres_active_statements = default_active_statements();
  std::string mssql_odbc_driver = "FreeTDS";  // MSSQL_ODBC_DRIVER
  long mssql_login_timeout_seconds = 15;     // MSSQL_LOGIN_TIMEOUT_SECONDS

  // Identity
  std::string jwt_secret;                     // JWT_SECRET
  std::string admin_reset_default_password;   // ADMIN_RESET_DEFAULT_PASSWORD
  long login_max_failures_per_address = 30;   // LOGIN_MAX_FAILURES_PER_ADDRESS
  long login_max_failures_per_user = 10;      // LOGIN_MAX_FAILURES_PER_USER
  long login_failure_window_seconds = 300;    // LOGIN_FAILURE_WINDOW_SECONDS
  long refused_login_pause_ms = 500;          // REFUSED_LOGIN_PAUSE_MS

  // Front-end
  std::string app_frontend_url = "http://localhost:9000";  // APP_FRONTEND_URL: the CORS origin
  std::string frontend_url;  // FRONTEND_URL: base of reset links (blank: no reset mail)
  std::string ui_dir;        // UI_DIR (trimmed; empty: look for ../ui/dist, ./ui/dist)

  // HTTP server
  std::string listen_addr;                         // LISTEN_ADDR (empty: ":8080")
  long http_max_body_bytes = 32l * 1024 * 1024;    // HTTP_MAX_BODY_BYTES
  long http_read_timeout_seconds = 60;             // HTTP_READ_TIMEOUT_SECONDS
  long http_write_timeout_seconds = 120;           // HTTP_WRITE_TIMEOUT_SECONDS
  long http_worker_threads = 32;                   // HTTP_WORKER_THREADS
  long http_max_connections = 4096;                // HTTP_MAX_CONNECTIONS
  long shutdown_grace_seconds = 5;                 // SHUTDOWN_GRACE_SECONDS
  long shutdown_drain_seconds = 8;                 // SHUTDOWN_DRAIN_SECONDS
  std::string trusted_proxies;                     // TRUSTED_PROXIES (trimmed; empty: none)

  // Activity log: where entries wait while the database cannot take them
  std::string activity_spool_dir = "activity-spool";        // ACTIVITY_SPOOL_DIR ("off": no spool)
  long activity_spool_max_bytes = 256l * 1024 * 1024;     // ACTIVITY_SPOOL_MAX_BYTES

  // Authorisation caches: route decisions and market codes
  long authz_cache_ttl_ms = 1000;         // AUTHZ_CACHE_TTL_MS: 0 to 1000 (0: no cache)
  long authz_cache_max_entries = 10000;   // AUTHZ_CACHE_MAX_ENTRIES

  // Orders
  long order_max_lines = 2000;  // ORDER_MAX_LINES: lines one order request may carry
  long product_group_cache_seconds = 60;  // PRODUCT_GROUP_CACHE_SECONDS: 0 to 86400 (0: read with every order)

  // Customers
  long customer_list_cache_seconds = 30;  // CUSTOMER_LIST_CACHE_SECONDS: 0 to 86400 (0: read with every request)

  // Operations
  std::string metrics_token;     // METRICS_TOKEN
  std::string log_level = "debug";  // LOG_LEVEL: debug or info
  bool docs_enabled = true;      // DOCS_ENABLED: GET /docs and /openapi.json
  std::string docs_dir;          // DOCS_DIR (empty: docs-ui beside the binary)

  // Mail through Microsoft Graph (all trimmed)
  std::string azure_tenant_id;      // AZURE_TENANT_ID
  std::string azure_client_id;      // AZURE_CLIENT_ID
  std::string azure_client_secret;  // AZURE_CLIENT_SECRET
  std::string mail_from;            // MAIL_FROM
  std::string mail_reply_to;        // MAIL_REPLY_TO
  std::string mail_internal_domain; // MAIL_INTERNAL_DOMAIN
  std::string azure_authority_url = "https://login.microsoftonline.com";  // AZURE_AUTHORITY_URL
  std::string graph_base_url = "https://graph.microsoft.com";             // GRAPH_BASE_URL

  // Reads every setting above from the environment; an unset or empty
  // variable keeps the default, and a number setting that is not a
  // positive integer, or a switch that is neither true nor false, too.
  static Settings from_env();

  // Every setting from_env reads, in its order, with the defaults above.
  static std::vector<SettingDoc> documented();
};

}  // namespace korvel
