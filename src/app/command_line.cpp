/*
 * Sorts the arguments into an empty result, which lets the caller carry on, or a written answer
 * with its exit status. Answers that were asked for go to out with status 0; rejected arguments go
 * to err with the usage text and status 2.
 */
#include "app/command_line.h"

#include "app/build_version.h"
#include "base/settings.h"

#include <fmt/format.h>

#include <ostream>
#include <string_view>

namespace korvel::app {
namespace {

constexpr std::string_view kUsage =
    "usage: korvel-server [--version | --help]\n"
    "       korvel-server check-erp [--json]\n";

void help(std::ostream& out) {
  out << kUsage
      << "\nRuns the Korvel wholesale back-end until SIGTERM or SIGINT. Every setting comes from the\n"
         "environment; at start-up .env and then mail.env in the working directory are loaded\n"
         "without overwriting variables already set.\n\n"
         "check-erp checks every ERP statement against the ERP named by MSSQL_CONN without running\n"
         "it (see the README's operating section); --json prints the result as JSON.\n\n"
         "Settings (default in brackets):\n";
  // Built from the Settings list, so a setting documented there appears here without an edit.
  for (const auto& s : Settings::documented()) {
    out << fmt::format("  {}\n      {}", s.name, s.meaning);
    out << (s.default_value.empty() ? std::string(" [empty]") : fmt::format(" [{}]", s.default_value)) << "\n";
  }
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // argv[0] is the program name, so real arguments start at argc 2; returning here also keeps
  // argv[1] from being read when absent.
  if (argc <= 1) return std::nullopt;
  if (argc > 2) {
    err << "korvel-server: one argument at most\n" << kUsage;
    return 2;
  }
  // As a string_view, == compares the text; on the bare pointer it would compare addresses.
  std::string_view arg = argv[1];
  if (arg == "--version") {
    out << "korvel-server " << BuildVersion() << "\n";
    return 0;
  }
  if (arg == "--help" || arg == "-h") {
    help(out);
    return 0;
  }
  err << "korvel-server: unknown argument " << arg << "\n" << kUsage;
  return 2;
}

}  // namespace korvel::app
