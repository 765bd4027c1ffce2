/*
 * Builds what both permission saves put in their activity entries: the JSON list of changed flags
 * and an entry carrying the caller's identity.
 */
#include "authz/permission_changes.h"

namespace korvel::authz {

std::string ChangesJson(const std::vector<PermissionChange>& changes) {
  json::Writer w;
  w.begin_object().key("changes").begin_array();
  for (const auto& c : changes) {
    w.begin_object();
    w.key("action").string(c.Action);
    w.key("after").boolean(c.After);
    w.key("before").boolean(c.Before);
    w.key("module").string(c.Module);
    w.end_object();
  }
  w.end_array().end_object();
  return w.text();
}

auditlog::ActivityLog PermissionChangeEntry(const auth::Claims& caller) {
  auditlog::ActivityLog e;
  e.DfUsrID = caller.ID;
  e.Username = caller.Username;
  e.RoleCode = caller.RoleCode;
  // Set up front because the handlers ask for an entry only once their save has succeeded.
  e.IsSuccess = true;
  return e;
}

}  // namespace korvel::authz
