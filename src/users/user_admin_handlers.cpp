/*
 * Turns user administration requests into calls on the user store and writes the JSON replies.
 * Database and decoding steps run inside a failure table, which pairs the kinds of failure with
 * the status and text the client gets and, where given, a log format. Save and creation follow the
 * same path: decode the body, read the caller's admin flag from the claims, open one transaction,
 * pass it through the steps in order, then drop the authorization caches and reply. A step that
 * fails throws, so nothing after it runs.
 */
#include "users/user_admin_handlers.h"

#include "auth/claims.h"
#include "authz/cache_invalidation.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "db/pg.h"
#include "http/failures.h"
#include "http/params.h"
#include "http/reply.h"
#include "users/user_admin.h"
#include "users/user_records.h"

namespace korvel::users {
namespace {

const http::FailureTable kListFailures{
    {http::Caught::any, 500, "Veritabanı hatası", "❌ SQL sorgu hatası (GetUserList): {}"}};
// Both rows log the same line, so the status and the client's text are what tell a missing user
// from a failed read.
const http::FailureTable kDetailFailures{
    {http::Caught::not_found, 404, "Kullanıcı bulunamadı", "❌ [UserDetail] HEADER SCAN ERROR: {}", http::LogTo::out},
    {http::Caught::any, 500, "User header error", "❌ [UserDetail] HEADER SCAN ERROR: {}", http::LogTo::out}};
// The body holds personal data: only the decoder's message is shown.
const http::FailureTable kBodyFailures{
    {http::Caught::any, 400, "Geçersiz payload", "❌ JSON DECODE ERROR: {}", http::LogTo::out}};

const http::FailureTable kSaveBeginFailures{
    {http::Caught::any, 500, "Transaction başlatılamadı", "[user save] {}"}};
const http::FailureTable kSaveHeaderFailures{{http::Caught::any, 500, "Header güncellenemedi", "[user save] {}"}};
// The statements of the sets are not answered one by one: any failure
// leaves nothing of the save (the transaction rolls back when it goes).
const http::FailureTable kSaveSetsFailures{
    {http::Caught::forbidden, 403, "forbidden"},
    {http::Caught::any, 500, "Commit başarısız", "[user save] {}"}};

const http::FailureTable kCreateBeginFailures{
    {http::Caught::any, 500, "Transaction başlatılamadı", "[user create] {}"}};
// The role check has a table apart from the insert's because it can refuse the caller: that
// answers 403, while a database failure in the same step answers 500.
const http::FailureTable kCreateCheckFailures{
    {http::Caught::forbidden, 403, "forbidden"},
    {http::Caught::any, 500, "Kullanıcı oluşturulamadı", "[user create] {}"}};
const http::FailureTable kCreateInsertFailures{
    {http::Caught::any, 500, "Kullanıcı oluşturulamadı", "USER INSERT ERROR: {}"}};
const http::FailureTable kCreateSetsFailures{{http::Caught::any, 500, "Commit başarısız", "[user create] {}"}};

// An id of the path that names a user: a decimal integer greater than 0.
std::optional<int64_t> user_id_of(const http::Request& req) {
  // Zero and negative ids parse but name no user, so they end up as nullopt too: for /api/users/0
  // the route answers 400 without asking the database.
  auto id = http::path_int64(req, "id");
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

void write_success(http::Response& res) {
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

void handleUserGet(const AppDeps& deps, int64_t id, http::Response& res) {
  UserDetail u = kDetailFailures([&] { return GetUserDetail(*deps.pg, id); });
  json::Writer w;
  WriteUserDetail(w, u);
  http::write_json(res, 200, std::move(w).finish());
}

void handleUserUpdate(const AppDeps& deps, int64_t id, http::Request& req, http::Response& res) {
  UserWrite u = kBodyFailures([&] { return DecodeUserWrite(req.body); });
  // Taken from the request's claims and not from the body, so a client cannot declare itself an
  // administrator in the JSON it sends.
  bool caller_is_admin = auth::IsAdmin(auth::GetClaimsFromContext(req.ctx));
  db::PgTx tx = kSaveBeginFailures([&] { return deps.pg->begin(); });
  // The header goes first because its false result is how an unknown id shows, before any
  // assignment is touched. The 404 is thrown outside the table's call, so the catch-all row cannot
  // turn it into a 500.
  if (!kSaveHeaderFailures([&] { return UpdateUserHeader(tx, id, u); }))
    throw http::ErrorReply(404, "Kullanıcı bulunamadı");
  kSaveSetsFailures([&] { ReplaceUserSets(tx, id, u, caller_is_admin); });
  // Reached only when the sets step has returned. Cached permissions may rest on the roles and
  // departments just replaced, so they are dropped before the client hears of success.
  authz::InvalidateAuthzCaches(deps);
  write_success(res);
}

}  // namespace

void UserListRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string search = req.query("search");
  logging::logf("📥 /api/users/list çağrıldı | search='{}'", search);
  std::vector<UserListRow> rows = kListFailures([&] { return ListUsers(*deps.pg, search); });
  json::Writer w;
  // The array is opened whether or not there are rows, so a search without a match answers [] and
  // not null.
  w.begin_array();
  for (const auto& r : rows) WriteUserListRow(w, r);
  w.end_array();
  logging::logf("✅ User listesi tamamlandı — {} kayıt gönderildi.", rows.size());
  http::write_json(res, 200, std::move(w).finish());
}

void UserDetailRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  // Answered before the id is looked at, so an OPTIONS request gets 200 with an empty answer even
  // for an id that GET would refuse.
  if (req.method == "OPTIONS") {
    res.status = 200;
    return;
  }
  auto id = user_id_of(req);
  if (!id) throw http::ErrorReply(400, "Geçersiz kullanıcı id");
  // Methods other than OPTIONS and PUT fall through to the read below.
  if (req.method == "PUT") return handleUserUpdate(deps, *id, req, res);
  handleUserGet(deps, *id, res);
}

void UserCreateRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  UserWrite u = kBodyFailures([&] { return DecodeUserWrite(req.body); });
  // A missing code and an empty one look the same after decoding. {"full_name":"x"} is valid JSON
  // but leaves Code empty, so it gets 422, while a body that does not decode has already been
  // answered with 400.
  if (u.Code.empty()) throw http::ErrorReply(422, "Kullanıcı kodu zorunludur");
  bool caller_is_admin = auth::IsAdmin(auth::GetClaimsFromContext(req.ctx));

  db::PgTx tx = kCreateBeginFailures([&] { return deps.pg->begin(); });
  // Runs before the insert, so a caller who may not give these roles is refused before a user row
  // is written.
  kCreateCheckFailures([&] { CheckRolesMayBeGiven(tx, u, caller_is_admin); });
  int64_t id = kCreateInsertFailures([&] { return InsertUser(tx, u); });
  // Needs the id the insert returned, and the same transaction, since the new row is not yet
  // visible outside it.
  kCreateSetsFailures([&] { AssignNewUser(tx, id, u); });
  authz::InvalidateAuthzCaches(deps);
  json::Writer w;
  w.begin_object().key("id").integer(id).key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::users
