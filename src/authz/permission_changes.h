#pragma once
// What the permission saves leave in the activity log: the state read
// before the save and the list of pairs whose flag the save changed.
#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "base/json_writer.h"

#include <string>
#include <vector>

namespace korvel::authz {

struct PermissionChange {
  std::string Module;
  std::string Action;
  bool Before = false;
  bool After = false;
};

// The key the saves index pairs by.
inline std::string PairKey(const std::string& module, const std::string& action) { return module + ":" + action; }

// {"changes":[{"action":..,"after":..,"before":..,"module":..},...]}
std::string ChangesJson(const std::vector<PermissionChange>& changes);

// {"permissions":[...]} with each element written by write_item.
template <typename Rows, typename WriteItem>
std::string PermissionsJson(const Rows& rows, WriteItem&& write_item) {
  json::Writer w;
  w.begin_object().key("permissions").begin_array();
  for (const auto& r : rows) write_item(w, r);
  w.end_array().end_object();
  return w.text();
}

// An activity entry with the caller's identity filled in.
auditlog::ActivityLog PermissionChangeEntry(const auth::Claims& caller);

}  // namespace korvel::authz
