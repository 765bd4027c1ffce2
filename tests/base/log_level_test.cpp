/*
 * Checks that logged text stays on one line, that the info level leaves out debug lines, and that
 * long values and lines are cut with a marker. CaptureLog collects what line and logf write in
 * err() and what out writes in out(), one entry per call, so the tests compare whole entries.
 */
#include "base/log.h"
#include "support/capture_log.h"

#include <gtest/gtest.h>

namespace korvel::logging {
namespace {

TEST(LogEscapes, ControlBytesNeverStartALine) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain ✅ text", "plain ✅ text"},
      {"a\nb", "a\\nb"},
      {"a\r\n2026/01/01 00:00:00 forged", "a\\r\\n2026/01/01 00:00:00 forged"},
      {std::string("tab\tesc\x1b" "del\x7f" "nul") + '\0', "tab\\tesc\\x1bdel\\x7fnul\\x00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escaped(c.in), c.want);
    testing::CaptureLog log;
    line(c.in);
    out(c.in);
    ASSERT_EQ(log.err().size(), 1u);
    EXPECT_EQ(log.err()[0], c.want);
    EXPECT_EQ(log.out().at(0), c.want);
  }
}

TEST(LogLevel, InfoLeavesOutTheDebugDetails) {
  struct Case {
    const char* line;
    bool at_info;
  } cases[] = {
      {"🧪 user.ID        = 5", false},
      {"🔎 LOGIN DEBUG | mk_user_found=true", false},
      {"📋 [DEBUG] İlk 10 kullanıcı:", false},
      {"🔍 [DEBUG] UpdateOrder çağrıldı", false},
      {"✅ Server çalışıyor", true},
      {"❌ mk_dfusr lookup error: x", true},
      {"➡️  GET /api/x [DEBUG] | auth=true", true},  // a path that says [DEBUG] is no debug line
  };
  EXPECT_EQ(parse_level("info"), Level::info);
  EXPECT_EQ(parse_level("debug"), Level::debug);
  EXPECT_EQ(parse_level("verbose"), std::nullopt);
  for (Level level : {Level::debug, Level::info}) {
    set_level(level);
    testing::CaptureLog log;
    for (const auto& c : cases) line(c.line);
    debug("per-request chatter");
    // The debug level expects all seven lines and then the debug() text, in call order; the info
    // level expects just the three marked at_info.
    std::vector<std::string> want;
    for (const auto& c : cases)
      if (level == Level::debug || c.at_info) want.emplace_back(c.line);
    if (level == Level::debug) want.emplace_back("per-request chatter");
    EXPECT_EQ(log.err(), want);
  }
  // The level outlasts the test, so it is put to debug for the tests that follow.
  set_level(Level::debug);
}

// A request value of any length must not turn into a line of that length.
TEST(LogCut, LongValuesAndLinesAreCutWithAMarker) {
  std::string huge(10 * 1024 * 1024, 'a');
  std::string turkish;
  for (int i = 0; i < 200; ++i) turkish += "ğüş";  // two bytes each: 1200 bytes
  testing::CaptureLog log;
  // The limit applies to each argument by itself: huge is cut after 300 of its 10485760 bytes,
  // which gives the 10485460 in the marker, and id and name still follow in full.
  logf("user={} id={} name={}", huge, 42, std::string_view("short"));
  logf("{}", turkish);
  // Text passed to line and out has the larger limit of a whole line: 20000 - 11808 leaves 8192
  // bytes.
  line(std::string(20000, 'b'));
  out(std::string(20000, 'c'));
  ASSERT_EQ(log.err().size(), 3u);
  EXPECT_EQ(log.err()[0], "user=" + std::string(kMaxValueBytes, 'a') + "…[+10485460 bytes] id=42 name=short");
  // Two bytes per character: the cut falls on a character boundary.
  EXPECT_EQ(log.err()[1], turkish.substr(0, 300) + "…[+900 bytes]");
  EXPECT_EQ(log.err()[2], std::string(kMaxLineBytes, 'b') + "…[+11808 bytes]");
  EXPECT_EQ(log.out().at(0), std::string(kMaxLineBytes, 'c') + "…[+11808 bytes]");
  // The character needs two bytes and one is allowed, so nothing is kept and both bytes count as
  // dropped.
  EXPECT_EQ(cut("ğ", 1), "…[+2 bytes]");  // never half a character
  EXPECT_EQ(cut("kısa", 300), "kısa");
}

}  // namespace
}  // namespace korvel::logging
