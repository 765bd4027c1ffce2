#pragma once
// The server's command line: no arguments runs the service; --version and
// --help answer and end.
#include <iosfwd>
#include <optional>

namespace korvel::app {

// The exit status when the arguments asked for something other than the
// service (--version, --help, or an argument it does not know), after
// writing the answer; nullopt when the service should run.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace korvel::app
