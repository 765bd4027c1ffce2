#include "app/startup.h"
#include "db/statement_gate.h"

#include "base/memory_release.h"

#include "deps/app_deps.h"
#include "base/env_files.h"
#include "base/log.h"
#include "app/frontend.h"
#include "app/ops_endpoints.h"
#include "app/routes.h"
#include "app/settings.h"
#include "app/startup_step.h"
#include "auditlog/activity_log.h"
#include "auditlog/request_logger.h"
#include "auth/bearer.h"
#include "auth/login_throttle.h"
#include "auth/password_lane.h"
#include "auth/shared_login_failures.h"
#include "authz/cache_listener.h"
#include "catalog/product_groups.h"
#include "finance/customer_list_cache.h"
#include "orders/customer_scope_cache.h"
#include "authz/role_department_permissions.h"
#include "db/erp.h"
#include "db/pg.h"
#include "http/client_address.h"
#include "http/cors.h"
#include "http/server.h"
#include "mail/graph_mailer.h"
#include "base/duration_text.h"
#include "base/utf8.h"
#include "sql/statements.h"

#include <cerrno>
#include <csignal>
#include <filesystem>

namespace korvel::app {
namespace {

// Database connections of both pools, log and served files, with room to spare.
constexpr uint64_t kDescriptorsBesideConnections = 256;
// Activity entries that may wait for the writer before new ones are dropped.
constexpr size_t kActivityQueueCapacity = 1000;

[[noreturn]] void fatal(const std::string& line) {
  logging::line(line);
  std::exit(1);
}

std::shared_ptr<db::ErpDb> ConnectMSSQL(const Settings& settings, std::shared_ptr<db::StatementGate> gate) {
  const std::string& url = settings.mssql_conn;
  std::shared_ptr<db::ErpDb> erp;
  RequiredStep("MSSQL bağlantı hatası:", [&] {
    // An empty setting must never fall back to some default server.
    if (url.empty()) throw db::DbError("MSSQL_CONN is empty");
    erp = db::open_erp(url, settings, std::move(gate));
  });
  RequiredStep("MSSQL erişilemiyor:", [&] { erp->ping(); });
  logging::out("✅ MSSQL bağlantısı başarılı!");
  return erp;
}

std::shared_ptr<db::PgPool> ConnectPostgres(const Settings& settings, std::shared_ptr<db::StatementGate> gate) {
  const std::string& conninfo = settings.postgres_conn;
  std::shared_ptr<db::PgPool> pool;
  // Both failures are told as a connection error, then which step failed.
  RequiredStep("❌ PostgreSQL bağlantı hatası: PostgreSQL bağlantı hatası: ", [&] {
    if (conninfo.empty()) throw db::DbError("POSTGRES_CONN is empty");
    pool = db::PgPool::open(conninfo, db::app_pool_options(settings), std::move(gate));
  });
  RequiredStep("❌ PostgreSQL bağlantı hatası: PostgreSQL erişilemiyor: ", [&] { pool->ping(); });
  logging::line("✅ PostgreSQL bağlantısı başarılı!");
  return pool;
}

// A look at the first users, to show at start-up that the application
// database answers with data; the service needs none of it.
void DebugListUsers(db::PgPool& pool) {
  db::ResultSet rows;
  if (!RunStep("❌ [DEBUG] Listeleme hatası: ", [&] { rows = pool.query(sql::app::startup_first_users); },
               StepLog::out))
    return;
  logging::out("📋 [DEBUG] İlk 10 kullanıcı:");
  for (const auto& row : rows.rows) {
    try {
      logging::outf(" - {} : {}", row.int64(0), row.text(1));
    } catch (const std::exception&) {
      // Only a look: a row that cannot be read is left out of the list
      // rather than stopping the start-up.
    }
  }
}

// A rolling restart stops one instance while the load balancer still
// sends it requests until its health checks fail: /readyz turns 503 at
// once and requests are served on for the drain period, so that none is
// refused. A second signal ends the wait early (an operator in a hurry);
// an interactive Ctrl-C (SIGINT) does not drain at all.
void Drain(const AppDeps& deps, const sigset_t& stop_signals, std::chrono::seconds drain) {
  deps.draining->store(true);
  logging::logf("⏳ /readyz 503: {} boyunca istekler karşılanmaya devam ediyor", text::duration_text(drain));
  timespec wait{static_cast<time_t>(drain.count()), 0};
  while (sigtimedwait(&stop_signals, nullptr, &wait) < 0 && errno == EINTR) {
  }
}

}  // namespace

int run_service() {
  // Signals are taken by sigwait below, so every thread started from here
  // on inherits the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  memory::configure_allocator();
  logging::line("🔥🔥🔥 KORVEL BACKEND STARTED — LOGIN ROUTE SHOULD EXIST 🔥🔥🔥");
  if (!base::load_env_files(std::filesystem::current_path())) logging::line("⚠️ .env / mail.env bulunamadı");

  auto settings = std::make_shared<const Settings>(Settings::from_env());
  if (auto level = logging::parse_level(settings->log_level)) logging::set_level(*level);
  else logging::logf("⚠️ LOG_LEVEL={} is neither debug nor info: debug", settings->log_level);

  if (settings->jwt_secret.size() < 10) fatal("❌ JWT_SECRET tanımlı değil veya çok kısa (min 10 karakter)");
  logging::line("🔐 JWT_SECRET yüklendi");

  AppDeps deps;
  deps.settings = settings;
  // One gate for both pools: the application database and the stand-in
  // share a server's processors. It lives as long as the pools holding it.
  if (settings->postgres_active_statements > 0)
    deps.pg_gate = std::make_shared<db::StatementGate>(static_cast<size_t>(settings->postgres_active_statements),
                                                       db::kStatementCountsFor);
  deps.erp = ConnectMSSQL(*settings, deps.pg_gate);
  deps.pg = ConnectPostgres(*settings, deps.pg_gate);
  auto authz_listener = authz::SetUpAuthzCaches(deps, settings->postgres_conn, authz::CacheLimitsOf(*settings));

  // Without the seed the administrators keep the departments they had;
  // the service still serves.
  if (RunStep("❌ Admin dept seed failed: ", [&] { authz::SeedAdminRoleDepartments(*deps.pg); }))
    logging::line("✅ Admin dept permissions seeded");

  deps.password_lane = std::make_shared<auth::PasswordLane>(
      auth::default_password_lane_options(static_cast<size_t>(std::max(1L, settings->http_worker_threads))));
  auto throttle_options = auth::login_throttle_options(*settings);
  throttle_options.shared = true;
  deps.login_throttle = std::make_shared<auth::LoginThrottle>(throttle_options);
  auto shared_login_failures = std::make_unique<auth::SharedLoginFailures>(deps.login_throttle, deps.pg);
  deps.product_groups = catalog::NewProductGroupCache(settings->product_group_cache_seconds);
  deps.customer_lists = finance::NewCustomerListCache(settings->customer_list_cache_seconds);
  deps.customer_scopes = orders::NewCustomerScopeCache(settings->customer_list_cache_seconds);

  auditlog::SpoolOptions spool;
  if (settings->activity_spool_dir != "off") spool.dir = settings->activity_spool_dir;
  spool.max_bytes = static_cast<uint64_t>(settings->activity_spool_max_bytes);
  deps.activity = std::make_shared<auditlog::ActivityWriter>(deps.pg, kActivityQueueCapacity, spool);
  logging::line("🕵️ AuditLog sistemi başlatıldı (buffer=1000)");

  RequiredStep("❌ Graph Mailer init error: ", [&] { deps.mailer = mail::NewGraphMailer(*settings); });
  logging::line("✉️ Graph Mailer hazır");
  // The reset mail refuses to go out without it; say so before anyone tries.
  if (text::trim_space(settings->frontend_url).empty())
    logging::line("⚠️ FRONTEND_URL tanımlı değil: parola sıfırlama bağlantısı oluşturulamaz, sıfırlama e-postası gönderilmeyecek");

  DebugListUsers(*deps.pg);

  http::ServerOptions options;
  RequiredStep("", [&] { options = server_options(*settings); });
  http::TrustedProxies trusted_proxies;
  RequiredStep("❌ ", [&] { trusted_proxies = http::TrustedProxies::parse(settings->trusted_proxies); });

  auto router = InitRoutes(deps);
  RegisterServiceMetrics(deps);
  http::Handler routed = RequestMetrics([router](http::Request& req, http::Response& res) { router->serve(req, res); });
  http::Handler pipeline = auditlog::RequestLogger(deps.activity, routed);
  pipeline = auth::GlobalAuthMiddleware(settings->jwt_secret, std::move(pipeline));
  pipeline = ServeFrontendWithoutToken(routed, std::move(pipeline));
  pipeline = http::enableCORS(settings->app_frontend_url)(std::move(pipeline));
  pipeline = OpsEndpoints(deps, std::move(pipeline));
  pipeline = http::ResolveClientAddress(std::move(trusted_proxies), std::move(pipeline));

  // Every connection holds a descriptor, and so do the database pools and
  // the files being served; the cap must leave room for those.
  uint64_t open_files = http::raise_open_file_limit();
  if (open_files < options.max_connections + kDescriptorsBesideConnections)
    logging::logf("⚠️ open-file limit {} is low for HTTP_MAX_CONNECTIONS={}; raise the hard limit (ulimit -Hn)",
                  open_files, options.max_connections);

  logging::logf("✅ Server çalışıyor: http://localhost:{}", options.port);
  http::Server server(options, pipeline);
  RequiredStep("", [&] { server.start(); });

  int sig = 0;
  sigwait(&stop_signals, &sig);
  auto grace = std::chrono::seconds(settings->shutdown_grace_seconds);
  logging::logf("🛑 {} alındı, sunucu durduruluyor", sig == SIGTERM ? "SIGTERM" : "SIGINT");
  if (sig == SIGTERM) Drain(deps, stop_signals, std::chrono::seconds(settings->shutdown_drain_seconds));
  server.stop(grace);
  authz_listener.reset();
  shared_login_failures.reset();  // its last round: the failures of the last second
  size_t lost = deps.activity->Shutdown(grace);
  if (lost > 0) logging::logf("⚠️ auditlog: {} kayıt yazılamadı", lost);
  else logging::line("✅ auditlog kuyruğu yazıldı");
  // Everything worth keeping is written; requests that outlived the grace
  // period must not hold the exit up in destructors.
  logging::flush();
  std::_Exit(0);
}

}  // namespace korvel::app
