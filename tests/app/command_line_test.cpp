// korvel-server --version and --help answer and end; anything else it does
// not know is refused before the service would start.
#include "app/build_version.h"
#include "app/command_line.h"
#include "base/settings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace korvel::app {
namespace {

// A status without a value means no answer was given and the service should start; a value is the
// exit status to end with, 0 after an answer and 2 after a refusal.
struct Answer {
  std::optional<int> status;
  std::string out, err;
};

Answer run(std::vector<const char*> args) {
  // The program name takes argv[0], so run({}) passes argc 1 and a single flag passes argc 2.
  args.insert(args.begin(), "korvel-server");
  std::ostringstream out, err;
  auto status = AnswerCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  return {status, out.str(), err.str()};
}

TEST(CommandLine, NoArgumentRunsTheService) {
  auto a = run({});
  EXPECT_FALSE(a.status);
  EXPECT_EQ(a.out + a.err, "");
}

TEST(CommandLine, VersionAndHelpAnswerAndEnd) {
  auto version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "korvel-server " + std::string(BuildVersion()) + "\n");

  auto help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: korvel-server [--version | --help]\n")) << help.out;
  // Each setting's name must stand directly above its meaning, and the meaning directly before its
  // default in brackets. An empty default is printed as the word [empty], so it cannot be taken
  // for a forgotten value.
  for (const auto& s : Settings::documented()) {
    EXPECT_NE(help.out.find("  " + s.name + "\n      " + s.meaning), std::string::npos) << s.name;
    std::string shown = s.default_value.empty() ? "[empty]" : "[" + s.default_value + "]";
    EXPECT_NE(help.out.find(s.meaning + " " + shown + "\n"), std::string::npos) << s.name;
  }
  EXPECT_EQ(run({"-h"}).out, help.out);
}

TEST(CommandLine, UnknownArgumentsAreRefused) {
  // Two flags that are valid alone are refused together. The first element spells out its type
  // because the bare braced lists after it give the compiler nothing to deduce from.
  for (std::vector<const char*> args : {std::vector<const char*>{"--verbose"}, {"--version", "--help"}, {"serve"}}) {
    auto a = run(args);
    EXPECT_EQ(a.status, 2) << args[0];
    EXPECT_EQ(a.out, "");
    EXPECT_NE(a.err.find("usage: korvel-server"), std::string::npos);
  }
}

}  // namespace
}  // namespace korvel::app
