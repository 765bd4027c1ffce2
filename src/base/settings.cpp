#include "base/settings.h"

#include "base/env_files.h"
#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>

namespace korvel {

long default_active_statements() {
  return 2 * std::max<long>(1, static_cast<long>(std::thread::hardware_concurrency()));
}

namespace {

std::string trimmed(const char* name) { return std::string(text::trim_space(base::env(name))); }

// How a variable becomes a field.
enum class Form {
  raw,                 // the value as it is, empty when unset
  trimmed,             // without surrounding white space
  raw_or_default,      // the value as it is; unset or empty keeps the default
  trimmed_or_default,  // trimmed; unset or blank keeps the default
  positive,            // a positive integer; anything else keeps the default
  flag,                // true/false, 1/0, yes/no, on/off; anything else keeps the default
  up_to_max,           // an integer from 0 to max, a larger one lowered to max; anything else keeps the default
};

struct Entry {
  const char* name;
  Form form;
  std::string Settings::*text = nullptr;
  long Settings::*number = nullptr;
  bool Settings::*flag = nullptr;
  long max = 0;  // up_to_max
  // A number whose default is another setting's value, read before it.
  long Settings::*number_default = nullptr;
  const char* meaning = "";
  // What --help shows as the default when it is not the field's initial value.
  const char* default_note = nullptr;
};

// The one table of settings: from_env reads it in this order, --help and
// the example environment file show it.
const auto& table() {
  static const std::array entries{
      Entry{.name = "JWT_SECRET", .form = Form::raw, .text = &Settings::jwt_secret,
            .meaning = "HMAC key of the access tokens, at least 10 bytes", .default_note = "none: start-up stops"},
      Entry{.name = "POSTGRES_CONN", .form = Form::raw, .text = &Settings::postgres_conn,
            .meaning = "libpq key=value connection string of the application database",
            .default_note = "none: start-up stops"},
      Entry{.name = "MSSQL_CONN", .form = Form::raw, .text = &Settings::mssql_conn,
            .meaning = "ERP connection URL: sqlserver://user:password@host:1433?databaseName=VARNE_V3, or "
                       "postgresql://... for the stand-in",
            .default_note = "none: start-up stops"},
      Entry{.name = "POSTGRES_MAX_OPEN_CONNS", .form = Form::positive, .number = &Settings::postgres_max_open_conns,
            .meaning = "connections of the application database pool at most"},
      Entry{.name = "POSTGRES_MAX_IDLE_CONNS", .form = Form::positive, .number = &Settings::postgres_max_idle_conns,
            .number_default = &Settings::postgres_max_open_conns,
            .meaning = "idle connections the application database pool keeps",
            .default_note = "POSTGRES_MAX_OPEN_CONNS"},
      Entry{.name = "POSTGRES_ACTIVE_STATEMENTS", .form = Form::up_to_max,
            .number = &Settings::postgres_active_statements, .max = 1024,
            .meaning = "PostgreSQL statements this process runs at once; further ones wait their turn in order, "
                       "and one running over 50 ms no longer counts (0: no limit)",
            .default_note = "twice the processors"},
      Entry{.name = "MSSQL_ODBC_DRIVER", .form = Form::raw_or_default, .text = &Settings::mssql_odbc_driver,
            .meaning = "ODBC driver name for SQL Server"},
      Entry{.name = "MSSQL_LOGIN_TIMEOUT_SECONDS", .form = Form::positive,
            .number = &Settings::mssql_login_timeout_seconds, .meaning = "login time-out of ERP connections"},
      Entry{.name = "ADMIN_RESET_DEFAULT_PASSWORD", .form = Form::raw,
            .text = &Settings::admin_reset_default_password,
            .meaning = "temporary password of an administrator reset that names none"},
      Entry{.name = "LOGIN_MAX_FAILURES_PER_ADDRESS", .form = Form::positive,
            .number = &Settings::login_max_failures_per_address,
            .meaning = "failed logins from one client address within the window before its logins get 429"},
      Entry{.name = "LOGIN_MAX_FAILURES_PER_USER", .form = Form::positive,
            .number = &Settings::login_max_failures_per_user,
            .meaning = "failed logins for one user name from one address within the window before that name gets 429"},
      Entry{.name = "LOGIN_FAILURE_WINDOW_SECONDS", .form = Form::positive,
            .number = &Settings::login_failure_window_seconds, .meaning = "the sliding window of those counts"},
      Entry{.name = "REFUSED_LOGIN_PAUSE_MS", .form = Form::positive, .number = &Settings::refused_login_pause_ms,
            .meaning = "how long a login or password answer refused for load or for too many failures (503, 429) "
                       "is held before it is sent, so that clients retrying at once cannot flood"},
      Entry{.name = "APP_FRONTEND_URL", .form = Form::raw_or_default, .text = &Settings::app_frontend_url,
            .meaning = "the one origin allowed by CORS"},
      Entry{.name = "FRONTEND_URL", .form = Form::raw, .text = &Settings::frontend_url,
            .meaning = "base of password-reset links (empty: no reset mail)"},
      Entry{.name = "UI_DIR", .form = Form::trimmed, .text = &Settings::ui_dir,
            .meaning = "directory of the built front-end", .default_note = "../ui/dist, else ./ui/dist"},
      Entry{.name = "LISTEN_ADDR", .form = Form::raw, .text = &Settings::listen_addr,
            .meaning = "address the HTTP server binds, host:port or :port", .default_note = ":8080"},
      Entry{.name = "HTTP_MAX_BODY_BYTES", .form = Form::positive, .number = &Settings::http_max_body_bytes,
            .meaning = "largest request body; larger ones get 413"},
      Entry{.name = "HTTP_READ_TIMEOUT_SECONDS", .form = Form::positive,
            .number = &Settings::http_read_timeout_seconds,
            .meaning = "time a client may take to send one request, and to start the next"},
      Entry{.name = "HTTP_WRITE_TIMEOUT_SECONDS", .form = Form::positive,
            .number = &Settings::http_write_timeout_seconds, .meaning = "time a client may take to receive an answer"},
      Entry{.name = "HTTP_WORKER_THREADS", .form = Form::positive, .number = &Settings::http_worker_threads,
            .meaning = "handlers running at once"},
      Entry{.name = "HTTP_MAX_CONNECTIONS", .form = Form::positive, .number = &Settings::http_max_connections,
            .meaning = "open client connections at most"},
      Entry{.name = "SHUTDOWN_GRACE_SECONDS", .form = Form::positive, .number = &Settings::shutdown_grace_seconds,
            .meaning = "on SIGTERM/SIGINT: wait for running requests, then for the activity log to be written"},
      Entry{.name = "SHUTDOWN_DRAIN_SECONDS", .form = Form::positive, .number = &Settings::shutdown_drain_seconds,
            .meaning = "on SIGTERM: /readyz answers 503 and requests are still served this long, so that a load "
                       "balancer's health checks move new requests to other instances before accepting stops"},
      Entry{.name = "TRUSTED_PROXIES", .form = Form::trimmed, .text = &Settings::trusted_proxies,
            .meaning = "comma-separated addresses or CIDRs (IPv4, IPv6) of proxies whose X-Forwarded-For names the "
                       "client",
            .default_note = "none: the connecting peer is the client"},
      Entry{.name = "ACTIVITY_SPOOL_DIR", .form = Form::trimmed_or_default, .text = &Settings::activity_spool_dir,
            .meaning = "directory where activity entries wait while the database cannot take them (off: no spool, "
                       "such entries are lost and counted)"},
      Entry{.name = "ACTIVITY_SPOOL_MAX_BYTES", .form = Form::positive,
            .number = &Settings::activity_spool_max_bytes,
            .meaning = "size limit of the activity spool; entries beyond it are lost and counted"},
      Entry{.name = "AUTHZ_CACHE_TTL_MS", .form = Form::up_to_max, .number = &Settings::authz_cache_ttl_ms,
            .max = 1000,
            .meaning = "how long a route decision or a user's market codes are kept, in milliseconds "
                       "(at most 1000; 0: no cache, every request reads the database)"},
      Entry{.name = "AUTHZ_CACHE_MAX_ENTRIES", .form = Form::positive, .number = &Settings::authz_cache_max_entries,
            .meaning = "entries each authorisation cache keeps at most; a full cache is emptied"},
      Entry{.name = "ORDER_MAX_LINES", .form = Form::positive, .number = &Settings::order_max_lines,
            .meaning = "lines one order request may carry; more get 400"},
      Entry{.name = "PRODUCT_GROUP_CACHE_SECONDS", .form = Form::up_to_max,
            .number = &Settings::product_group_cache_seconds, .max = 86400,
            .meaning = "how old the product groups an order read shows may be, in seconds: they are read for all "
                       "products at once and kept that long (at most 86400; 0: read with every order read)"},
      Entry{.name = "CUSTOMER_LIST_CACHE_SECONDS", .form = Form::up_to_max,
            .number = &Settings::customer_list_cache_seconds, .max = 86400,
            .meaning = "how old the customer list (GET /api/customer-list) and an order read's market-scope check "
                       "may be, in seconds: each market scope's answers are kept that long (at most 86400; 0: read "
                       "with every request)"},
      Entry{.name = "METRICS_TOKEN", .form = Form::raw, .text = &Settings::metrics_token,
            .meaning = "bearer token that opens /metrics beyond loopback", .default_note = "none: loopback only"},
      Entry{.name = "LOG_LEVEL", .form = Form::trimmed_or_default, .text = &Settings::log_level,
            .meaning = "debug writes every line; info leaves out the debug details"},
      Entry{.name = "DOCS_ENABLED", .form = Form::flag, .flag = &Settings::docs_enabled,
            .meaning = "serve the interactive API page /docs and /openapi.json (false: both answer 404)"},
      Entry{.name = "DOCS_DIR", .form = Form::trimmed, .text = &Settings::docs_dir,
            .meaning = "directory of the /docs page's files", .default_note = "docs-ui beside korvel-server"},
      Entry{.name = "AZURE_TENANT_ID", .form = Form::trimmed, .text = &Settings::azure_tenant_id,
            .meaning = "mail through Microsoft Graph: the directory id", .default_note = "none: start-up stops"},
      Entry{.name = "AZURE_CLIENT_ID", .form = Form::trimmed, .text = &Settings::azure_client_id,
            .meaning = "mail: the application id", .default_note = "none: start-up stops"},
      Entry{.name = "AZURE_CLIENT_SECRET", .form = Form::trimmed, .text = &Settings::azure_client_secret,
            .meaning = "mail: the application's client secret", .default_note = "none: start-up stops"},
      Entry{.name = "MAIL_FROM", .form = Form::trimmed, .text = &Settings::mail_from,
            .meaning = "mail: the sending mailbox", .default_note = "none: start-up stops"},
      Entry{.name = "MAIL_REPLY_TO", .form = Form::trimmed, .text = &Settings::mail_reply_to,
            .meaning = "mail: optional reply-to address"},
      Entry{.name = "MAIL_INTERNAL_DOMAIN", .form = Form::trimmed, .text = &Settings::mail_internal_domain,
            .meaning = "mail: the company's own mail domain"},
      Entry{.name = "AZURE_AUTHORITY_URL", .form = Form::trimmed_or_default, .text = &Settings::azure_authority_url,
            .meaning = "identity platform that issues the mail token"},
      Entry{.name = "GRAPH_BASE_URL", .form = Form::trimmed_or_default, .text = &Settings::graph_base_url,
            .meaning = "Microsoft Graph service root"},
  };
  return entries;
}

std::optional<bool> parse_flag(std::string v) {
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  if (v == "true" || v == "1" || v == "yes" || v == "on") return true;
  if (v == "false" || v == "0" || v == "no" || v == "off") return false;
  return std::nullopt;
}

std::optional<long> parse_non_negative(const std::string& v) {
  if (v.empty() || !std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  errno = 0;
  long n = std::strtol(v.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return n;
}

void read(Settings& s, const Entry& e) {
  switch (e.form) {
    case Form::raw: s.*e.text = base::env(e.name); break;
    case Form::trimmed: s.*e.text = trimmed(e.name); break;
    case Form::raw_or_default:
      if (std::string v = base::env(e.name); !v.empty()) s.*e.text = std::move(v);
      break;
    case Form::trimmed_or_default:
      if (std::string v = trimmed(e.name); !v.empty()) s.*e.text = std::move(v);
      break;
    case Form::positive:
      s.*e.number = base::env_positive(e.name, e.number_default ? s.*e.number_default : s.*e.number);
      break;
    case Form::flag:
      if (auto v = parse_flag(trimmed(e.name))) s.*e.flag = *v;
      break;
    case Form::up_to_max:
      if (auto v = parse_non_negative(trimmed(e.name))) s.*e.number = std::min(*v, e.max);
      break;
  }
}

std::string shown_default(const Entry& e) {
  if (e.default_note) return e.default_note;
  static const Settings defaults;
  if (e.text) return defaults.*e.text;
  if (e.number) return std::to_string(defaults.*e.number);
  return defaults.*e.flag ? "true" : "false";
}

}  // namespace

Settings Settings::from_env() {
  Settings s;
  for (const auto& e : table()) read(s, e);
  return s;
}

std::vector<SettingDoc> Settings::documented() {
  std::vector<SettingDoc> out;
  for (const auto& e : table()) out.push_back({e.name, e.meaning, shown_default(e)});
  return out;
}

}  // namespace korvel
