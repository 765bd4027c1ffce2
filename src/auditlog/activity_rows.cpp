/*
 * Flattens an activity entry into a row of optional texts and renders that row as COPY text or
 * JSON. ToRow settles every value once, including the id and the NULLs, so the writers below need
 * only loop over positions. Position is the sole link between a value and its column: values[i]
 * belongs to kActivityColumns[i]. RowFromJsonRecord reverses JsonRecord, which lets a row wait in
 * the spool and come back with the same log_id.
 */
#include "auditlog/activity_rows.h"

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"

#include <openssl/rand.h>

namespace korvel::auditlog {

// The order here must match the initialisers in ToRow and the Column indexes. The names also serve
// as JSON keys, so after a rename RowFromJsonRecord rejects the records already spooled under the
// old name.
const std::array<std::string_view, kActivityColumnCount> kActivityColumns = {
    "log_id",         "created_at",         "dfusr_id",          "username",      "role_code",
    "action_type",    "action_category",    "action_target",     "description",   "ip_address",
    "user_agent",     "session_id",         "request_started_at", "request_finished_at", "duration_ms",
    "http_status",    "is_success",         "error_message",     "target_dfusr_id", "target_username",
    "change_before",  "change_after",       "user_id"};

namespace {

// Zero-based positions in kActivityColumns: dfusr_id is the third name, hence 2. Inserting a
// column before one of these shifts its number.
enum Column : size_t { kDfusrId = 2, kUsername = 3, kRoleCode = 4, kCategory = 6, kTarget = 7, kTargetDfusrId = 18 };

using Value = std::optional<std::string>;

// Zero and negative ids both become NULL, so an entry without a user holds no id.
Value id_or_null(int64_t id) { return id > 0 ? Value(std::to_string(id)) : std::nullopt; }
Value text_or_null(const std::string& s) { return s.empty() ? std::nullopt : Value(s); }
Value time_or_null(const std::optional<TimePoint>& t) { return t ? Value(format_timestamptz(*t)) : std::nullopt; }
// Zero counts as absent here: a request that took less than a millisecond has DurationMs 0 and
// gets a NULL duration.
Value number_or_null(int64_t n) { return n != 0 ? Value(std::to_string(n)) : std::nullopt; }

// The returned view points into v, so the row has to outlive its use.
std::string_view printable(const Value& v) { return v ? std::string_view(*v) : std::string_view("<nil>"); }

}  // namespace

// Each call draws a new log_id. Convert an entry once and keep the row for retries, because a
// second conversion would look like a different entry to the statement that skips stored rows.
ActivityRow ToRow(const ActivityLog& e, TimePoint handed_over) {
  return ActivityRow{{RandomUuid(),
                      format_timestamptz(handed_over),
                      id_or_null(e.DfUsrID),
                      text_or_null(e.Username),
                      e.RoleCode.empty() ? std::string("public") : e.RoleCode,
                      e.ActionType,
                      e.ActionCategory,
                      e.ActionTarget,
                      e.Description,
                      e.IpAddress,
                      e.UserAgent,
                      e.SessionID,
                      time_or_null(e.RequestStartedAt),
                      time_or_null(e.RequestFinishedAt),
                      number_or_null(e.DurationMs),
                      number_or_null(e.HttpStatus),
                      std::string(e.IsSuccess ? "true" : "false"),
                      e.ErrorMessage,
                      id_or_null(e.TargetDfUsrID),
                      text_or_null(e.TargetUsername),
                      e.ChangeBefore,
                      e.ChangeAfter,
                      text_or_null(e.UserID)}};
}

void LogInsert(const ActivityRow& row) {
  const auto& v = row.values;
  logging::logf("🧾 auditlog INSERT | actor_dfusr={} actor_user={} role={} {} {} target={}", printable(v[kDfusrId]),
                printable(v[kUsername]), printable(v[kRoleCode]), printable(v[kCategory]), printable(v[kTarget]),
                printable(v[kTargetDfusrId]));
}

// NULL is written as a bare \N, while a value that really consists of those two characters gets
// its backslash doubled, so the two stay distinct. An empty string becomes an empty field and is
// not NULL either.
void AppendCopyLine(std::string& out, const ActivityRow& row) {
  for (size_t i = 0; i < row.values.size(); ++i) {
    if (i > 0) out.push_back('\t');
    const Value& v = row.values[i];
    if (!v) {
      out += "\\N";
      continue;
    }
    // Tabs and line breaks delimit fields and rows, so they must not appear raw inside a value.
    // Going byte by byte is fine for UTF-8, since none of the escaped bytes occurs within a
    // multibyte character.
    for (char c : *v) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
      }
    }
  }
  out.push_back('\n');
}

namespace {

// NULL columns are written out as null, not left out, because RowFromJsonRecord treats a missing
// key as a record of another shape.
void write_record(json::Writer& w, const ActivityRow& row) {
  w.begin_object();
  for (size_t i = 0; i < row.values.size(); ++i) {
    w.key(kActivityColumns[i]);
    if (row.values[i]) w.string(*row.values[i]);
    else w.null();
  }
  w.end_object();
}

}  // namespace

std::string JsonRecord(const ActivityRow& row) {
  json::Writer w;
  write_record(w, row);
  std::string out = std::move(w).finish();
  if (!out.empty() && out.back() == '\n') out.pop_back();  // the writer ends a document with one
  return out;
}

std::string JsonRecords(const std::vector<ActivityRow>& rows) {
  json::Writer w;
  w.begin_array();
  for (const auto& row : rows) write_record(w, row);
  w.end_array();
  return std::move(w).finish();
}

// Accepts a record only if every column is present as a string or null; additional keys are
// ignored. Failures come back as nullopt, which lets the spool count the line as unreadable and go
// on to the next.
std::optional<ActivityRow> RowFromJsonRecord(std::string_view text) {
  try {
    auto doc = json::parse(text);
    if (!doc.is_object()) return std::nullopt;
    const auto& obj = doc.get_object();
    ActivityRow row;
    for (size_t i = 0; i < kActivityColumns.size(); ++i) {
      const auto* v = obj.if_contains(kActivityColumns[i]);
      if (!v) return std::nullopt;  // a record of another shape
      if (v->is_string()) row.values[i] = std::string(v->get_string());
      else if (!v->is_null()) return std::nullopt;
    }
    if (!row.values[0]) return std::nullopt;  // no log_id: not ours
    return row;
  } catch (const json::DecodeError&) {
    return std::nullopt;  // a torn or foreign line
  }
}

std::string RandomUuid() {
  unsigned char b[16];
  RAND_bytes(b, sizeof b);
  // Keeps the low four bits and sets the high four to 4: 0xAB becomes 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  // Fixes the top two bits to 10, so this byte's first hex digit is 8, 9, a or b: 0xFF becomes
  // 0xBF.
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits: 32 digits and 4 dashes
    // fill the reserved 36.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0xF]);
  }
  return out;
}

}  // namespace korvel::auditlog
