/*
 * Turns exceptions into replies. FailureTable::reply_for picks the first matching rule, logs if
 * the rule asks for it and builds an ErrorReply, which carries status, body, headers and pause
 * until write copies them to the response.
 */
#include "http/failures.h"

#include "base/log.h"

namespace korvel::http {

ErrorReply ErrorReply::json(int status, std::string body, std::string_view content_type) {
  ErrorReply reply(status, std::move(body));
  reply.json_type_ = content_type;
  return reply;
}

ErrorReply& ErrorReply::with_header(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
  return *this;
}

ErrorReply& ErrorReply::with_pause(std::chrono::milliseconds pause) {
  pause_ = pause;
  return *this;
}

void ErrorReply::write(Response& res) const {
  res.send_after = pause_;
  if (json_type_.empty()) write_error(res, status_, body_);
  else write_json(res, status_, body_, json_type_);
  // Set after the body is written, so a header given through with_header replaces one of the same
  // name.
  for (const auto& [name, value] : headers_) res.headers.set(name, value);
}

// Fills only the first "{}"; one inside the reason itself is left as it is.
std::string fill_reason(std::string_view text, std::string_view reason) {
  std::string out;
  size_t at = text.find("{}");
  if (at == std::string_view::npos) return std::string(text);
  out.reserve(text.size() + reason.size());
  out.append(text.substr(0, at)).append(reason).append(text.substr(at + 2));
  return out;
}

ErrorReply FailureTable::reply_for(const std::exception& e) const {
  for (const auto& rule : rules_) {
    if (!rule.caught(e)) continue;
    if (!rule.log.empty()) {
      std::string line = fill_reason(rule.log, e.what());
      if (rule.log_to == LogTo::out) logging::out(line);
      else logging::line(line);
    }
    if (!rule.json_type.empty()) return ErrorReply::json(rule.status, fill_reason(rule.text, e.what()), rule.json_type);
    return ErrorReply(rule.status, fill_reason(rule.text, e.what()));
  }
  // Rethrows the exception being handled with its original type. Outside a catch block this would
  // end the process through std::terminate.
  throw;
}

}  // namespace korvel::http
