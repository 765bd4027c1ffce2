/*
 * Drops one user's cached market codes on request, so that a change in the table acts before the
 * entry would expire, and answers with a fixed JSON body.
 */
#include "authz/piyasa_sync_handler.h"

#include "auth/claims.h"
#include "authz/piyasa_cache.h"
#include "base/log.h"
#include "http/failures.h"
#include "http/params.h"

namespace korvel::authz {

void AdminSyncUserPiyasaHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) throw http::ErrorReply(401, "unauthorized");
  auto target = http::path_int64(req, "id");
  if (!target) throw http::ErrorReply(400, "invalid user id");
  // Nothing is read from the database here; the user's next Get pays for the query.
  deps.piyasa_cache->Clear(*target);
  logging::logf("🔄 ADMIN PIYASA SYNC | admin={} target={}", claims->ID, *target);
  // The front-end expects exactly these 15 bytes, without a line break.
  res.status = 200;
  res.headers.set("Content-Type", "application/json");
  res.body = R"({"status":"ok"})";
}

}  // namespace korvel::authz
