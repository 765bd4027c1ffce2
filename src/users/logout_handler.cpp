#include "users/logout_handler.h"

#include "base/json_writer.h"
#include "http/failures.h"
#include "http/reply.h"
#include "users/refresh_handler.h"
#include "users/refresh_token.h"

namespace korvel::users {
namespace {

// The client may try again; its cookie is cleared all the same.
const http::FailureTable kRevokeFailures{{http::Caught::any, 500, "logout failed", "[logout revoke] {}"}};

}  // namespace

void LogoutHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  // First, so that every answer, a failed revocation's too, carries it.
  AddRefreshCookie(req, res, ClearedRefreshCookie());
  std::string presented = RequestCookie(req, kRefreshCookie);
  if (!presented.empty())
    kRevokeFailures([&] { RefreshTokenRepository(*deps.pg).RevokeFamilyOf(HashRefreshToken(presented)); });
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::users
