/*
 * Answers the requests that read or replace a whole assignment list. A replacement checks the path
 * id and decodes the body before it opens a transaction; replace_list then deletes, inserts,
 * commits and drops the authorization caches, in that order. The steps run inside failure tables,
 * which tie an exception to a status and an answer text. The two role lists share one read path
 * and one replace path and differ only in their texts and AssignedList value, while the user's
 * roles add an administrator check and an activity entry.
 */
#include "users/role_assignment_handlers.h"

#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "authz/cache_invalidation.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/utf8.h"
#include "db/pg.h"
#include "http/failures.h"
#include "http/params.h"
#include "http/reply.h"
#include "users/role_assignments.h"

namespace korvel::users {
namespace {

const http::FailureTable kPayloadFailures{{http::Caught::any, 400, "Geçersiz payload"}};
const http::FailureTable kBeginFailures{{http::Caught::any, 500, "Transaction başlatılamadı", "[replace list] {}"}};
const http::FailureTable kCommitFailures{{http::Caught::any, 500, "Commit başarısız", "[replace list] {}"}};

// The "codes" of a CodesPayload, trimmed, blank ones left out. Throws
// json::DecodeError.
std::vector<std::string> decode_codes(std::string_view body) {
  // Order and duplicates are kept: ["A ", " ", "B"] gives "A" and "B". An empty result is valid
  // and makes the replacement clear the list.
  std::vector<std::string> raw, codes;
  json::read(json::decode_object(body), "codes", raw);
  for (const auto& c : raw) {
    auto t = text::trim_space(c);
    if (!t.empty()) codes.emplace_back(t);
  }
  return codes;
}

// A missing id and one of 0 or below both come back as nullopt, so callers need a single check for
// their 400 answer.
std::optional<int64_t> positive_path_id(const http::Request& req) {
  auto id = http::path_int64(req, "id");
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

void write_success(http::Response& res) {
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

// An empty list still gives {"roles":[]}, so the before and after texts of an entry have the same
// shape.
std::string roles_json(const std::vector<int64_t>& ids) {
  json::Writer w;
  w.begin_object().key("roles").begin_array();
  for (auto id : ids) w.integer(id);
  w.end_array().end_object();
  return w.text();
}

// The answers of one replacement's delete and insert steps.
struct ReplaceTexts {
  // Views, not copies: the texts must outlive the call, as the string literals passed by the
  // handlers do.
  std::string_view delete_failed;
  std::string_view insert_failed;
};

// Deletes the owner's rows and inserts one per code, in one transaction.
void replace_list(const AppDeps& deps, const ReplaceTexts& texts, AssignedList list, int64_t owner,
                  const std::vector<std::string>& codes) {
  const http::FailureTable delete_failures{{http::Caught::any, 500, texts.delete_failed, "[replace list] {}"}};
  const http::FailureTable insert_failures{{http::Caught::any, 500, texts.insert_failed, "[replace list] {}"}};
  db::PgTx tx = kBeginFailures([&] { return deps.pg->begin(); });
  // The delete has to come first, since it takes out all rows of the owner and would remove
  // freshly inserted ones too.
  delete_failures([&] { DeleteAssignedList(tx, list, owner); });
  // One table covers the whole loop: the first code that fails ends it, and the commit below is
  // not reached.
  insert_failures([&] {
    for (const auto& code : codes) InsertAssignedItem(tx, list, owner, code);
  });
  kCommitFailures([&] { tx.commit(); });
  // Runs only after a successful commit. Any earlier, a concurrent request could fill the caches
  // again from the old rows.
  authz::InvalidateAuthzCaches(deps);
}

void replace_role_list(const AppDeps& deps, http::Request& req, http::Response& res, const ReplaceTexts& texts,
                       AssignedList list) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto role_id = positive_path_id(req);
  if (!role_id) throw http::ErrorReply(400, "Geçersiz role id");
  auto codes = kPayloadFailures([&] { return decode_codes(req.body); });
  replace_list(deps, texts, list, *role_id, codes);
  write_success(res);
}

// A role list read back in the form its replacement takes.
void read_role_list(const AppDeps& deps, http::Request& req, http::Response& res, std::string_view query_failed,
                    AssignedList list) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto role_id = positive_path_id(req);
  if (!role_id) throw http::ErrorReply(400, "Geçersiz role id");
  // A missing role also counts as any failure, so it has its own entry ahead of the general one to
  // be answered with 404 instead of 500.
  const http::FailureTable failures{{http::Caught::not_found, 404, "Rol bulunamadı"},
                                    {http::Caught::any, 500, query_failed, "[role list] {}"}};
  auto codes = failures([&] { return ReadRoleList(*deps.pg, list, *role_id); });
  json::Writer w;
  w.begin_object().key("codes").strings(codes).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace

void UpdateUserRolesHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  // Checked before the id and the body, so a caller without the right gets 403 whatever else is
  // wrong with the request.
  if (!auth::IsAdmin(claims)) throw http::ErrorReply(403, "forbidden");
  auto user_id = positive_path_id(req);
  if (!user_id) throw http::ErrorReply(400, "Geçersiz user id");
  auto codes = kPayloadFailures([&] { return decode_codes(req.body); });

  // Must be read before the replacement, which deletes the rows it describes.
  auto before = RoleIdsOrNone(*deps.pg, *user_id);
  replace_list(deps, {"User roles silinemedi", "User role eklenemedi"}, AssignedList::user_roles, *user_id, codes);

  // Reached only when the replacement went through, as a failed step leaves by exception; hence
  // IsSuccess is a constant here.
  auditlog::ActivityLog e;
  e.DfUsrID = claims->ID;
  e.Username = claims->Username;
  e.RoleCode = claims->RoleCode;
  e.ActionType = "role_change";
  e.ActionCategory = "user_admin";
  e.ActionTarget = "/api/users/" + std::to_string(*user_id) + "/roles";
  e.Description = "user roles updated";
  e.IsSuccess = true;
  e.TargetDfUsrID = *user_id;
  e.ChangeBefore = roles_json(before);
  // Read back from the database and not taken from codes: a code that names no role inserts
  // nothing, so the stored list can be shorter than the one sent.
  e.ChangeAfter = roles_json(RoleIdsOrNone(*deps.pg, *user_id));
  deps.activity->Enqueue(req.ctx, std::move(e));
  write_success(res);
}

void GetRoleDepartmentsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  read_role_list(deps, req, res, "role departments query error", AssignedList::role_departments);
}

void GetRolePiyasalarHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  read_role_list(deps, req, res, "role piyasalar query error", AssignedList::role_piyasalar);
}

void UpdateRoleDepartmentsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  // The first text answers a failed delete, the second a failed insert.
  replace_role_list(deps, req, res, {"Role departments silinemedi", "Role department eklenemedi"},
                    AssignedList::role_departments);
}

void UpdateRolePiyasalarHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  replace_role_list(deps, req, res, {"Role piyasalar silinemedi", "Role piyasa eklenemedi"},
                    AssignedList::role_piyasalar);
}

}  // namespace korvel::users
