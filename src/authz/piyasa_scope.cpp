#include "authz/piyasa_scope.h"

#include "deps/app_deps.h"
#include "base/log.h"
#include "auth/claims.h"
#include "db/pg.h"
#include "http/params.h"
#include "http/reply.h"
#include "base/utf8.h"

#include <charconv>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace korvel::authz {
namespace {

// Process-wide: one entry per user, kept until an administrator clears it
// (a change of a user's markets elsewhere is not seen before that).
std::shared_mutex g_cache_mutex;
std::unordered_map<int64_t, std::vector<std::string>> g_cache;

// Upper case first, then surrounding white space removed.
std::string normalise_code(std::string_view code) {
  std::u32string cps = text::decode_utf8(code);
  for (auto& cp : cps) cp = text::to_upper(cp);
  size_t b = 0, e = cps.size();
  while (b < e && text::is_space(cps[b])) ++b;
  while (e > b && text::is_space(cps[e - 1])) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) text::append_utf8(out, cps[i]);
  return out;
}

// An SQL string literal: the only way out of one is a single quote, and
// every single quote inside is doubled.
void append_literal(std::string& out, std::string_view code) {
  out.push_back('\'');
  for (char c : code) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
}

std::string in_list(std::string_view column, const std::vector<std::string>& codes) {
  std::string out(column);
  out += " IN (";
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i) out.push_back(',');
    append_literal(out, codes[i]);
  }
  out.push_back(')');
  return out;
}

}  // namespace

std::vector<std::string> GetUserPiyasaCodes(db::PgPool& pool, int64_t user_id) {
  {
    std::shared_lock lock(g_cache_mutex);
    if (auto it = g_cache.find(user_id); it != g_cache.end()) return it->second;
  }
  // The query runs without a lock; two simultaneous misses both read and
  // the later store wins.
  db::ResultSet rs;
  try {
    rs = pool.query("SELECT piyasa_code FROM dfusr_piyasa WHERE dfusr_id = $1 AND is_allowed = true",
                    {db::Param::i64(user_id)});
  } catch (const db::DbError& e) {
    throw db::DbError(std::string("pg piyasa query error: ") + e.what(), e.sqlstate);
  }
  std::vector<std::string> codes;
  for (const auto& row : rs.rows) {
    if (row.is_null(0)) continue;
    codes.push_back(row.text(0));
  }
  std::unique_lock lock(g_cache_mutex);
  g_cache[user_id] = codes;
  return codes;
}

void ClearPiyasaCache(int64_t user_id) {
  std::unique_lock lock(g_cache_mutex);
  g_cache.erase(user_id);
}

std::vector<std::string> GetPiyasaCodesFromCtx(const http::RequestContext& ctx) {
  return ctx.piyasa_codes.value_or(std::vector<std::string>{});
}

std::string BuildINClause(std::string_view column, const std::vector<std::string>& codes) {
  std::vector<std::string> normalised;
  for (const auto& code : codes) {
    std::string n = normalise_code(code);
    if (!n.empty()) normalised.push_back(std::move(n));
  }
  if (normalised.empty()) return "1=0";
  return in_list(column, normalised);
}

CallerMarkets CallerMarketsOf(const http::RequestContext& ctx) {
  if (auth::IsAdmin(auth::GetClaimsFromContext(ctx))) return {true, {}};
  // Without claims the scope was never attached either: no codes.
  return {false, GetPiyasaCodesFromCtx(ctx)};
}

std::string BuildMSSQLPiyasaFilter(const CallerMarkets& markets, std::string_view column) {
  if (markets.is_admin) return "1=1";
  if (markets.codes.empty()) return "1=0";
  return in_list(column, markets.codes);
}

void AttachPiyasaScope(http::Request& req, db::PgPool& pool) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims || claims->IsAdmin()) return;
  try {
    req.ctx.piyasa_codes = GetUserPiyasaCodes(pool, claims->ID);
  } catch (const std::exception& e) {
    logging::LogError("piyasa scope", e.what());
  }
}

void AdminSyncUserPiyasaHandler(const AppDeps&, http::Request& req, http::Response& res) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  auto id = http::path_int64(req, "id");
  if (!id) return http::write_error(res, 400, "invalid user id");
  int64_t target = *id;
  ClearPiyasaCache(target);
  logging::logf("🔄 ADMIN PIYASA SYNC | admin={} target={}", claims->ID, target);
  // The front-end expects exactly these 15 bytes, without a line break.
  res.status = 200;
  res.headers.set("Content-Type", "application/json");
  res.body = R"({"status":"ok"})";
}

}  // namespace korvel::authz
