#pragma once
// The two ways the permission code lets a failure of one step be seen in
// the log: a step whose failure ends the work, and a read that the work
// can do without.
#include "base/log.h"

#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace korvel::authz {

// Runs one step of a longer job (a statement of a save, a level of the
// permission chain). When it fails, the step's own line "prefix<message>"
// is logged and the failure goes on unchanged, so an open transaction rolls
// back as it is left and the caller still decides the answer.
template <typename Fn>
decltype(auto) LoggedStep(std::string_view prefix, Fn&& fn) {
  try {
    return std::forward<Fn>(fn)();
  } catch (const std::exception& e) {
    logging::logf("{}{}", prefix, e.what());
    throw;
  }
}

// Runs a read whose answer is only an extra (the state before a save for
// its activity entry, the caller's market scope): when it fails, the line
// "prefix<message>" is logged and the work goes on without it (nullopt).
template <typename Fn>
auto BestEffort(std::string_view prefix, Fn&& fn) -> std::optional<std::invoke_result_t<Fn>> {
  try {
    return std::forward<Fn>(fn)();
  } catch (const std::exception& e) {
    logging::logf("{}{}", prefix, e.what());
    return std::nullopt;
  }
}

}  // namespace korvel::authz
