// The forms an activity row travels in, and the on-disk spool where rows
// wait while the database cannot take them.
#include "auditlog/activity_rows.h"
#include "auditlog/activity_spool.h"
#include "support/capture_log.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korvel::auditlog {
namespace {

// Passes an entry through ToRow with only its type, category, target and ChangeAfter set, so the
// tests can rely on the remaining optional columns being NULL. Leaving out the change makes that
// column NULL as well. ToRow gives each row its own log_id, so two calls with equal arguments
// still yield different rows.
ActivityRow RowOf(std::string target, std::optional<std::string> change = std::nullopt) {
  ActivityLog e;
  e.ActionType = "route_access";
  e.ActionCategory = "nav";
  e.ActionTarget = std::move(target);
  e.ChangeAfter = std::move(change);
  return ToRow(e, std::chrono::system_clock::now());
}

TEST(ActivityRowForms, EveryByteSurvivesCopyTextAndTheSpoolRecord) {
  struct Case {
    const char* name;
    std::string text, copy;  // the value, and its field in COPY text
  } cases[] = {
      {"plain", "/api/orders/list", "/api/orders/list"},
      {"tab and line breaks", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"backslashes", "C:\\x\\N", "C:\\\\x\\\\N"},
      {"the NULL marker as text", "\\N", "\\\\N"},
      {"non-ASCII and quotes", "şğü \"q\" ’", "şğü \"q\" ’"},
  };
  for (const auto& c : cases) {
    // The same text goes into the target and the change, so one row carries the awkward bytes in
    // two columns at once.
    ActivityRow row = RowOf(c.text, c.text);
    std::string line;
    AppendCopyLine(line, row);
    // The tabs around the expected text make it match a whole field. In the marker case the field
    // must hold two backslashes and an N, so a real NULL field, with one backslash, cannot satisfy
    // the search.
    EXPECT_NE(line.find("\t" + c.copy + "\t"), std::string::npos) << c.name << ": " << line;
    // The single line feed is the one that ends the row. A raw one left in a value would split the
    // row in two for COPY.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << c.name;
    std::string record = JsonRecord(row);
    // The spool keeps one record per line, so a record may not contain a line break itself.
    EXPECT_EQ(record.find('\n'), std::string::npos) << c.name;
    auto back = RowFromJsonRecord(record);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->values, row.values) << c.name;
  }
  // NULL stays NULL, and is \N in COPY text.
  ActivityRow row = RowOf("x");
  EXPECT_FALSE(row.values[2]);  // dfusr_id
  std::string line;
  AppendCopyLine(line, row);
  EXPECT_TRUE(line.find("\t\\N\t") != std::string::npos) << line;
  EXPECT_FALSE(RowFromJsonRecord(JsonRecord(row))->values[2]);
  // An empty line, cut JSON, the wrong JSON type, an incomplete object and plain text must each
  // give an empty result, not an exception or a half-filled row.
  for (const char* junk : {"", "{", "[]", "{\"log_id\":\"x\"}", "not json"})
    EXPECT_FALSE(RowFromJsonRecord(junk)) << junk;
  EXPECT_NE(row.values[0], RowOf("x").values[0]);  // each entry its own log_id
}

// Gives each test a spool directory named after the process and the test, so tests running side by
// side do not meet each other's lock or rows. It is removed before the test too, because an
// earlier run that was killed may have left one under the same name.
struct SpoolTest : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("korvel-spool-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::vector<ActivityRow> Rows(int n, const std::string& prefix) {
    std::vector<ActivityRow> rows;
    for (int i = 0; i < n; ++i) rows.push_back(RowOf(prefix + std::to_string(i)));
    return rows;
  }
  // Reduces a chunk to the action targets, column 7 of the row, in the order read. Comparing the
  // whole list shows lost, repeated and reordered rows alike.
  static std::vector<std::string> Targets(const ActivitySpool::Chunk& c) {
    std::vector<std::string> out;
    for (const auto& r : c.rows) out.push_back(*r.values[7]);
    return out;
  }
};

TEST_F(SpoolTest, RowsComeBackInOrderAcrossARestart) {
  {
    ActivitySpool spool({dir});
    ASSERT_TRUE(spool.enabled());
    EXPECT_FALSE(spool.pending());
    EXPECT_EQ(spool.Append(Rows(5, "a")), 0u);
    // The second argument is the index of the first row to take, so b0 is skipped and only b1 and
    // b2 are spooled.
    EXPECT_EQ(spool.Append(Rows(3, "b"), 1), 0u);  // from the second row on
    auto first = spool.Read(4);
    EXPECT_EQ(Targets(first), (std::vector<std::string>{"a0", "a1", "a2", "a3"}));
    // Reading alone removes nothing; Done with the chunk's end confirms the four rows. Of the
    // seven spooled, a4, b1 and b2 remain.
    spool.Done(first.end);
    EXPECT_TRUE(spool.pending());
  }  // the service stops (or is killed) here
  {
    testing::CaptureLog log;
    // The first spool must be gone by now, since a directory still in use would leave this one
    // disabled. What it knows of the confirmed rows comes from disk.
    ActivitySpool spool({dir});
    EXPECT_TRUE(spool.pending());
    EXPECT_TRUE(log.has_err("🗂️ activity spool holds"));
    auto rest = spool.Read(100);
    EXPECT_EQ(Targets(rest), (std::vector<std::string>{"a4", "b1", "b2"}));
    spool.Done(rest.end);
    EXPECT_FALSE(spool.pending());
    EXPECT_EQ(spool.size(), 0u);  // emptied once all is stored
  }
  EXPECT_EQ(std::filesystem::file_size(dir / "activity.spool"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "activity.spool.position"));
}

TEST_F(SpoolTest, AHalfWrittenLastLineIsCutAndJunkLinesAreCounted) {
  {
    ActivitySpool spool({dir});
    spool.Append(Rows(2, "ok"));
  }
  {
    std::ofstream f(dir / "activity.spool", std::ios::app);
    f << "garbage line\n" << JsonRecord(RowOf("torn")).substr(0, 40);  // killed mid-write
  }
  ActivitySpool spool({dir});
  // If the torn piece were still there, this record would be joined to it on one line and after0
  // would be lost. The cut piece is not counted, so only the garbage line appears in unreadable.
  spool.Append(Rows(1, "after"));
  auto chunk = spool.Read(100);
  EXPECT_EQ(Targets(chunk), (std::vector<std::string>{"ok0", "ok1", "after0"}));
  EXPECT_EQ(chunk.unreadable, 1u);
}

TEST_F(SpoolTest, TheSizeLimitIsKeptAndWhatDoesNotFitIsCounted) {
  // The bytes one row takes on disk, line break included. The limit below is three and a half of
  // these, so small differences in record length cannot change the result: three rows fit, the
  // fourth does not.
  size_t one = JsonRecord(RowOf("x0")).size() + 1;
  ActivitySpool spool({dir, static_cast<uint64_t>(one * 3 + one / 2)});
  EXPECT_EQ(spool.Append(Rows(5, "x")), 2u);
  EXPECT_LE(spool.size(), one * 3 + one / 2);
  EXPECT_EQ(spool.Read(100).rows.size(), 3u);
}

TEST_F(SpoolTest, OneSpoolPerProcessAndNoneWithoutADirectory) {
  testing::CaptureLog log;
  ActivitySpool first({dir});
  // The lock also holds between two spools of one process, which lets a single test play both
  // sides.
  ActivitySpool second({dir});
  EXPECT_TRUE(first.enabled());
  EXPECT_FALSE(second.enabled());
  EXPECT_TRUE(log.has_err("is in use by another process"));
  // A disabled spool returns the full count as not taken, so the caller can still account for the
  // rows.
  EXPECT_EQ(second.Append(Rows(2, "y")), 2u);
  ActivitySpool none({});
  EXPECT_FALSE(none.enabled());
  EXPECT_FALSE(none.pending());
}

}  // namespace
}  // namespace korvel::auditlog
