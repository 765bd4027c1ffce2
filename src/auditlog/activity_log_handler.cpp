#include "auditlog/activity_log_handler.h"

#include "auditlog/activity_log_query.h"
#include "base/json_writer.h"
#include "http/body_stream.h"
#include "http/failures.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace korvel::auditlog {
namespace {

// A failure once the answer has started to go out can no longer be
// answered: the server then closes the connection instead.
const http::FailureTable kListFailures{{http::Caught::any, 500, "Loglar alınamadı", "[activity logs] {}"}};

std::optional<int64_t> parse_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

}  // namespace

void AdminActivityLogsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  ActivityLogQuery q;
  q.Page = parse_decimal(req.query("page")).value_or(0);
  q.Limit = parse_decimal(req.query("limit")).value_or(0);
  q.Username = req.query("username");
  q.RoleCode = req.query("role_code");
  q.ActionCategory = req.query("action_category");
  q.ActionType = req.query("action_type");
  q.ActionTarget = req.query("action_target");
  std::string success = req.query("success");
  if (success == "true" || success == "1") q.Success = true;
  else if (success == "false" || success == "0") q.Success = false;
  q.StatusMin = parse_decimal(req.query("status_min"));
  q.StatusMax = parse_decimal(req.query("status_max"));
  if (std::string v = req.query("date_from"); !v.empty()) {
    q.DateFrom = parse_date_param(v);
    if (!q.DateFrom) throw http::ErrorReply(400, "date_from format hatalı");
  }
  if (std::string v = req.query("date_to"); !v.empty()) {
    q.DateTo = parse_date_param(v);
    if (!q.DateTo) throw http::ErrorReply(400, "date_to format hatalı");
  }

  // The document is written as the rows come; the total, which follows the
  // items, is read first in the same snapshot.
  kListFailures([&] {
    http::BodyStream out(res, 200, "application/json");
    json::Writer w;
    w.begin_object();
    w.key("items").begin_array();
    int64_t total = 0;
    ReadActivityLogs(
        *deps.pg, q, [&](int64_t t) { total = t; },
        [&](const ActivityLogRow& row) {
          WriteActivityLogRow(w, row);
          w.drain_into(out.buffer());
          out.flush_if_full();
        });
    w.end_array();
    // Paging as requested, before the corrections of the query.
    w.key("limit").integer(q.Limit);
    w.key("page").integer(q.Page);
    w.key("total").integer(total);
    w.end_object();
    out.write(std::move(w).finish());
    out.finish();
  });
}

}  // namespace korvel::auditlog
