#pragma once
// An activity entry as the table stores it, and the three forms a row
// travels in: the COPY text of a burst, one JSON record per line in the
// spool, and a JSON array for the statement that stores entries one by one
// or replays the spool.
#include "auditlog/activity_entry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::auditlog {

inline constexpr size_t kActivityColumnCount = 23;
// The stored columns, in the order of every form below.
extern const std::array<std::string_view, kActivityColumnCount> kActivityColumns;

// Each column's text, or nullopt for NULL. log_id is chosen when the entry
// is handed to the writer, so a row that reaches the table twice (a burst
// whose answer was lost, then replayed from the spool) is stored once.
struct ActivityRow {
  std::array<std::optional<std::string>, kActivityColumnCount> values;
};

// The row of an entry handed to the writer at handed_over (its created_at),
// with the NULL rules of the table's columns.
ActivityRow ToRow(const ActivityLog& e, TimePoint handed_over);

// "🧾 auditlog INSERT | ..." for a row about to be written.
void LogInsert(const ActivityRow& row);

// Appends the row as one line of COPY's text format.
void AppendCopyLine(std::string& out, const ActivityRow& row);
// The row as one JSON object on one line (no line break inside).
std::string JsonRecord(const ActivityRow& row);
// The rows as one JSON array of such objects.
std::string JsonRecords(const std::vector<ActivityRow>& rows);
// A row back from its JSON record; nullopt when the text is not one.
std::optional<ActivityRow> RowFromJsonRecord(std::string_view text);

// A random (version 4) UUID as text.
std::string RandomUuid();

}  // namespace korvel::auditlog
