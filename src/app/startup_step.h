#pragma once
// The one error path of start-up and wiring: a step either succeeds or its
// failure is logged as a fixed line followed by the failure's message, and
// the caller decides whether the service can go on without the step.
#include "base/log.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace korvel::app {

enum class StepLog { err, out };  // standard error, or standard output

// Runs step; on a failure logs `line` + its message and answers false.
template <typename Step>
bool RunStep(std::string_view line, Step&& step, StepLog to = StepLog::err) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    std::string text = std::string(line) + e.what();
    if (to == StepLog::out) logging::out(text);
    else logging::line(text);
    return false;
  }
}

// A step the service cannot serve without: its failure ends the process
// with status 1 once its line is logged.
template <typename Step>
void RequiredStep(std::string_view line, Step&& step) {
  if (!RunStep(line, std::forward<Step>(step))) std::exit(1);
}

}  // namespace korvel::app
