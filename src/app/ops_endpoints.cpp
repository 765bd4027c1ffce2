/*
 * Answers the operator endpoints ahead of the next handler and feeds the metrics they expose.
 * OpsEndpoints decides by path and passes other requests on untouched; readyz bounds each database
 * ping with PingWithin, and serve_metrics renders the metrics registry after an access check. That
 * registry is filled from two sides: RequestMetrics records each request once its handler has
 * returned, while the providers of RegisterServiceMetrics read their owners when called.
 */
#include "app/ops_endpoints.h"

#include "app/api_docs.h"
#include "app/build_version.h"
#include "app/openapi_document.h"
#include "app/process_metrics.h"
#include "auditlog/activity_log.h"
#include "auth/login_throttle.h"
#include "auth/password_lane.h"
#include "base/metrics.h"
#include "catalog/product_groups.h"
#include "finance/customer_list_cache.h"
#include "db/erp.h"
#include "db/pg.h"
#include "base/duration_text.h"
#include "base/url_text.h"
#include "http/client_address.h"
#include "http/reply.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace korvel::app {
namespace {

// Applies to each ping separately. The pings run one after the other, so two silent databases take
// about 4 s to report.
constexpr auto kReadyLimit = std::chrono::milliseconds(2000);

void plain(http::Response& res, int status, std::string_view text) {
  res.status = status;
  res.headers.set("Content-Type", "text/plain; charset=utf-8");
  // Keeps caches from answering a later probe with an old state.
  res.headers.set("Cache-Control", "no-store");
  res.body.assign(text);
  res.body.push_back('\n');
}

void readyz(const AppDeps& deps, http::Response& res) {
  // Tested before the pings, so a service that is shutting down answers at once without using its
  // pools.
  if (deps.draining && deps.draining->load()) return plain(res, 503, "not ready: shutting down");
  std::string failed;
  auto check = [&](const char* name, std::function<void()> ping) {
    // PingWithin returns an empty string on success, so text of any kind is a failure, and an
    // absent pool counts as one. Both checks run even if the first fails, giving for example "not
    // ready: postgres: no answer within 2000 ms; erp: not configured".
    std::string why = ping ? PingWithin(std::move(ping), kReadyLimit) : "not configured";
    if (!why.empty()) failed += fmt::format("{}{}: {}", failed.empty() ? "" : "; ", name, why);
  };
  // The lambdas capture these shared pointers by value: a ping that outlasts its limit goes on
  // after this function has returned and must keep its pool alive.
  auto pg = deps.pg;
  auto erp = deps.erp;
  check("postgres", pg ? std::function<void()>([pg] { pg->ping(); }) : nullptr);
  check("erp", erp ? std::function<void()>([erp] { erp->ping(); }) : nullptr);
  if (failed.empty()) return plain(res, 200, "ready");
  plain(res, 503, "not ready: " + failed);
}

bool bearer_matches(const http::Request& req, const std::string& token) {
  std::string header = req.headers.get("Authorization");
  const std::string prefix = "Bearer ";
  if (!header.starts_with(prefix)) return false;
  std::string given = header.substr(prefix.size());
  // The sizes must be equal before the comparison, which reads token.size() bytes from both.
  // CRYPTO_memcmp takes the same time wherever the first difference lies, unlike ==.
  return given.size() == token.size() && CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

void serve_metrics(const AppDeps& deps, const http::Request& req, http::Response& res) {
  const std::string& token = deps.settings->metrics_token;
  // A configured token replaces the loopback rule instead of adding to it: with one set, a local
  // client must send it too, and a remote client that sends it is served.
  if (!token.empty()) {
    if (!bearer_matches(req, token)) return plain(res, 401, "metrics token required");
  } else if (!IsLoopbackHost(http::client_ip(req))) {
    return plain(res, 403, "metrics are served to loopback clients only");
  }
  res.status = 200;
  res.headers.set("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
  res.headers.set("Cache-Control", "no-store");
  res.body = metrics::render();
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  std::string_view h = host;
  if (h.starts_with("::ffff:")) h.remove_prefix(7);
  return h == "::1" || h.starts_with("127.");
}

std::string PingWithin(std::function<void()> ping, std::chrono::milliseconds limit) {
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::string error;
  };
  // Shared by the caller and the thread, because either may finish last; on a timeout the thread
  // still writes here after the caller has gone. For the same reason ping must own whatever it
  // uses.
  auto state = std::make_shared<State>();
  std::thread([state, ping = std::move(ping)] {
    std::string error;
    // An exception that leaves a thread function ends the whole process, so a failed ping has to
    // become text here.
    try {
      ping();
    } catch (const std::exception& e) {
      // The failure is the answer: its message names why the pool is not ready.
      error = e.what();
      // An empty message would read as success to the caller.
      if (error.empty()) error = "ping failed";
    }
    std::lock_guard lock(state->mu);
    state->done = true;
    state->error = std::move(error);
    state->cv.notify_all();
  }).detach();
  std::unique_lock lock(state->mu);
  // The predicate covers a ping that finishes before the wait begins, whose notification would
  // otherwise be missed, and wake-ups without a notification.
  if (!state->cv.wait_for(lock, limit, [&] { return state->done; }))
    return fmt::format("no answer within {} ms", limit.count());
  return state->error;
}

http::Handler OpsEndpoints(const AppDeps& deps, http::Handler next) {
  return [deps, next = std::move(next)](http::Request& req, http::Response& res) {
    const std::string& p = req.path;
    // The slash in the prefix keeps a path such as "/docsx" out of this group.
    bool docs = p == "/docs" || p.starts_with("/docs/");
    bool ops = p == "/healthz" || p == "/readyz" || p == "/metrics" || p == "/openapi.json" || docs;
    if (!ops) return next(req, res);
    // Tested after the path, so that other methods on other paths still reach next.
    if (req.method != "GET" && req.method != "HEAD") {
      res.status = 405;
      res.headers.set("Allow", "GET, HEAD");
      return;
    }
    if (p == "/healthz") return plain(res, 200, "ok");
    if (p == "/readyz") return readyz(deps, res);
    if (p == "/metrics") return serve_metrics(deps, req, res);
    // Switched off, the description and its page are not there at all.
    if (!deps.settings->docs_enabled) return http::write_error(res, 404, "404 page not found");
    if (docs) return ServeDocs(deps, req, res);
    http::write_json(res, 200, std::string(OpenApiDocument()), "application/json");
  };
}

http::Handler RequestMetrics(http::Handler next) {
  return [next = std::move(next)](http::Request& req, http::Response& res) {
    // The steady clock is not moved by changes to the system time, so a duration cannot come out
    // negative.
    auto started = std::chrono::steady_clock::now();
    next(req, res);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Only registered templates become label values, so no client can grow
    // the number of series by inventing paths.
    std::string route = req.ctx.route_template.empty() ? "unmatched" : req.ctx.route_template;
    // Recorded after next has run, because the route template and the final status are not known
    // earlier. The method and status are labels of this counter alone; the duration series is
    // split by route only.
    metrics::inc("korvel_http_requests_total", "HTTP requests answered, by route template, method and status.",
                 {{"route", route}, {"method", req.method}, {"status", std::to_string(res.effective_status())}});
    metrics::observe("korvel_http_request_duration_seconds", "Time to answer an HTTP request, by route template.",
                     {{"route", route}}, seconds);
  };
}

void RegisterServiceMetrics(const AppDeps& deps) {
  // The owners are read at each scrape through weak references, so a
  // scrape never keeps one alive.
  auto one = [](double value) { return std::vector<metrics::Sample>{{{}, value}}; };
  std::weak_ptr<auditlog::ActivityWriter> activity = deps.activity;
  // Gives zeroed or default statistics once the writer is gone, so the activity series remain
  // present.
  auto activity_stats = [activity] {
    auto writer = activity.lock();
    return writer ? writer->Stats() : auditlog::QueueStats{};
  };
  metrics::gauge_provider("korvel_activity_queue_depth", "Activity-log entries waiting to be written.",
                          [=] { return one(static_cast<double>(activity_stats().depth)); });
  metrics::counter_provider(
      "korvel_activity_dropped_total",
      "Activity-log entries that never reached the table, by reason: the queue was full, the spool was full "
      "while the database was away, or the database refused the entry.",
      [=] {
        // One snapshot serves all three reasons, so their values belong to the same moment.
        auto s = activity_stats();
        return std::vector<metrics::Sample>{{{{"reason", "queue_full"}}, static_cast<double>(s.queue_full)},
                                            {{{"reason", "spool_full"}}, static_cast<double>(s.spool_full)},
                                            {{{"reason", "insert_failed"}}, static_cast<double>(s.insert_failed)}};
      });
  metrics::gauge_provider("korvel_activity_spool_bytes",
                          "Bytes of activity entries waiting in the on-disk spool for the database.",
                          [=] { return one(static_cast<double>(activity_stats().spool_bytes)); });

  std::weak_ptr<db::PgPool> pg = deps.pg;
  std::weak_ptr<db::ErpDb> erp = deps.erp;
  // Takes a function that picks one number from the pool statistics, so the three pool series
  // share the locking and labels. A pool that is gone adds no sample, unlike the cache and lane
  // series below, which then report 0.
  auto pool_samples = [pg, erp](auto field) {
    std::vector<metrics::Sample> out;
    if (auto p = pg.lock()) out.push_back({{{"database", "postgres"}}, field(p->stats())});
    if (auto e = erp.lock()) out.push_back({{{"database", "erp"}}, field(e->stats())});
    return out;
  };
  metrics::gauge_provider("korvel_db_connections_in_use", "Pool connections lent out, by database.", [pool_samples] {
    return pool_samples([](const db::PoolStats& s) { return static_cast<double>(s.in_use); });
  });
  metrics::gauge_provider("korvel_db_connections_idle", "Pool connections kept idle, by database.", [pool_samples] {
    return pool_samples([](const db::PoolStats& s) { return static_cast<double>(s.idle); });
  });
  metrics::counter_provider("korvel_db_connection_waits_total",
                            "Times a caller waited because every pool connection was in use, by database.",
                            [pool_samples] {
                              return pool_samples([](const db::PoolStats& s) { return static_cast<double>(s.waits); });
                            });

  std::weak_ptr<catalog::ProductGroupCache> groups = deps.product_groups;
  metrics::gauge_provider("korvel_product_group_cache_rows",
                          "Product rows of the product groups the order reads use now (0 before the first read).",
                          [=] {
                            auto g = groups.lock();
                            return one(g ? static_cast<double>(g->Rows()) : 0);
                          });
  std::weak_ptr<finance::CustomerListCache> customer_lists = deps.customer_lists;
  metrics::gauge_provider("korvel_customer_list_cache_entries", "Market scopes whose customer list is held now.",
                          [=] {
                            auto c = customer_lists.lock();
                            return one(c ? static_cast<double>(c->Entries()) : 0);
                          });

  std::weak_ptr<auth::PasswordLane> lane = deps.password_lane;
  metrics::gauge_provider("korvel_password_lane_queue_depth", "Password hashes waiting for a lane thread.", [=] {
    auto l = lane.lock();
    return one(l ? static_cast<double>(l->waiting()) : 0);
  });
  metrics::counter_provider("korvel_password_lane_rejected_total",
                            "Password work refused with 503: the lane was full, or the work could not start in time.",
                            [=] {
                              auto l = lane.lock();
                              return one(l ? static_cast<double>(l->rejected()) : 0);
                            });
  std::weak_ptr<auth::LoginThrottle> throttle = deps.login_throttle;
  metrics::counter_provider("korvel_login_limited_total",
                            "Logins refused with 429 after too many failures from the address or for the name.", [=] {
                              auto t = throttle.lock();
                              return one(t ? static_cast<double>(t->limited()) : 0);
                            });

  // The value is a constant 1; the information is in the version label, which queries can join to
  // other series.
  metrics::gauge_provider("korvel_build_info", "The running build.", [] {
    return std::vector<metrics::Sample>{{{{"version", std::string(BuildVersion())}}, 1}};
  });
  RegisterProcessMetrics();
}

}  // namespace korvel::app
