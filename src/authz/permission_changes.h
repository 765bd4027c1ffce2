#pragma once
// What the permission saves leave in the activity log: the state read
// before the save and the list of pairs whose flag the save changed.
#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "base/json_writer.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace korvel::authz {

struct PermissionChange {
  std::string Module;
  std::string Action;
  bool Before = false;
  bool After = false;
  bool operator==(const PermissionChange&) const = default;
};

// The key the saves index pairs by.
inline std::string PairKey(const std::string& module, const std::string& action) { return module + ":" + action; }

// What a save found and did, for the activity entry its route leaves.
template <typename Row>
struct PermissionSave {
  std::vector<Row> Before;                // the rows read before the save; empty when they could not be read
  std::vector<PermissionChange> Changes;  // the pairs whose flag the save changed
};

// The rows of a merging save whose flag differs from the state before (a
// pair without a row counts as denied), in the order they were sent; a pair
// sent twice is compared twice against the state before.
template <typename Before, typename After>
std::vector<PermissionChange> ChangedPairs(const std::vector<Before>& before, const std::vector<After>& after) {
  std::unordered_map<std::string, bool> old;
  for (const auto& r : before) old[PairKey(r.Module, r.Action)] = r.Allowed;
  std::vector<PermissionChange> changes;
  for (const auto& row : after) {
    auto it = old.find(PairKey(row.Module, row.Action));
    bool was = it != old.end() && it->second;
    if (was != row.Allowed) changes.push_back({row.Module, row.Action, was, row.Allowed});
  }
  return changes;
}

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
