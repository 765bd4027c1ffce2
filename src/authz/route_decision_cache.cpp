/*
 * Hashes the key of the route decisions and tells the guard which fresh reads it may store.
 */
#include "authz/route_decision_cache.h"

#include <functional>

namespace korvel::authz {
namespace {

void mix(size_t& seed, size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

size_t RouteDecisionKeyHash::operator()(const RouteDecisionKey& k) const {
  size_t seed = std::hash<int64_t>{}(k.user_id);
  mix(seed, std::hash<int64_t>{}(k.role_id));
  // Order counts, as it does in the key's ==: {A, B} and {B, A} are separate entries.
  for (const auto& d : k.departments) mix(seed, std::hash<std::string>{}(d));
  mix(seed, k.departments.size());
  mix(seed, std::hash<std::string>{}(k.route_template));
  mix(seed, std::hash<std::string>{}(k.method));
  return seed;
}

bool Cacheable(const RouteDecision& decision) {
  if (!decision) return true;
  if (!decision->Levels) return false;
  // A level that is absent does not matter here; one that is present but holds NULL does.
  for (const auto& level : *decision->Levels)
    if (level && !*level) return false;
  return true;
}

std::shared_ptr<RouteDecisionCache> NewRouteDecisionCache() { return std::make_shared<RouteDecisionCache>(); }

}  // namespace korvel::authz
