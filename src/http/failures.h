#pragma once
// The one error path of the handlers.
//
// A handler decodes its request, calls feature code and encodes the result.
// When it must stop with an answer it throws an ErrorReply; around each
// call into feature code it names, in one FailureTable per route, which
// status and text each kind of failure gets. Whatever no table catches
// reaches the route's FailureGuard: 500 "internal server error", logged
// once with its stack.
//
//   const http::FailureTable kGetFailures{
//       {http::Caught::not_found, 404, "Sipariş bulunamadı: {}"},
//       {http::Caught::any, 500, "Veritabanı hatası: {}"}};
//   Order order = kGetFailures([&] { return GetOrderByID(erp, groups, id); });
//
// In a table's text and log line "{}" stands for the failure's message.
#include "base/errors.h"
#include "http/message.h"
#include "http/reply.h"

#include <chrono>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvel::http {

// An answer that ends the handler: a plain-text error reply, or a JSON
// body for the routes whose refusals are JSON. The guard writes it.
class ErrorReply : public std::exception {
 public:
  ErrorReply(int status, std::string message) : status_(status), body_(std::move(message)) {}
  // A refusal whose body is a JSON document (ending in a line break).
  static ErrorReply json(int status, std::string body, std::string_view content_type = kJsonUtf8);
  // A header sent with the reply (Retry-After, for instance).
  ErrorReply& with_header(std::string name, std::string value);
  // Holds the reply back for a while before it is sent (Response::send_after).
  ErrorReply& with_pause(std::chrono::milliseconds pause);

  int status() const { return status_; }
  const std::string& message() const { return body_; }
  const char* what() const noexcept override { return body_.c_str(); }
  void write(Response& res) const;

 private:
  int status_;
  std::string body_;
  std::string json_type_;  // set for a JSON body
  std::vector<std::pair<std::string, std::string>> headers_;
  std::chrono::milliseconds pause_{0};
};

// Which failures a rule catches: a test of the exception's type.
using Matcher = bool (*)(const std::exception&);
template <typename E>
bool is(const std::exception& e) {
  if constexpr (std::is_same_v<E, std::exception>) return true;
  else return dynamic_cast<const E*>(&e) != nullptr;
}
// The kinds of base/errors.h, and any std::exception that no earlier rule
// caught; a rule may also name a type of its own with http::is<T>.
namespace Caught {
inline constexpr Matcher not_found = &is<NotFound>;
inline constexpr Matcher invalid_input = &is<InvalidInput>;
inline constexpr Matcher forbidden = &is<Forbidden>;
inline constexpr Matcher busy = &is<Busy>;
inline constexpr Matcher database = &is<DatabaseFailure>;
inline constexpr Matcher any = &is<std::exception>;
}  // namespace Caught

// Where a rule's log line goes: the dated log (standard error) or the
// progress output (standard output).
enum class LogTo { err, out };

struct FailureRule {
  Matcher caught;
  int status;
  std::string_view text;        // "{}": the failure's message
  std::string_view log = {};    // logged before answering when not empty; "{}" as above
  LogTo log_to = LogTo::err;
  // When set, text is a JSON body answered with this content type.
  std::string_view json_type = {};
};

// How one route (or one step of a route) answers the failures of the
// calls it wraps. The first rule that matches decides; a failure no rule
// matches, and any ErrorReply, passes on unchanged.
class FailureTable {
 public:
  FailureTable(std::initializer_list<FailureRule> rules) : rules_(rules) {}

  template <typename Fn>
  decltype(auto) operator()(Fn&& fn) const {
    try {
      return std::forward<Fn>(fn)();
    } catch (const ErrorReply&) {
      throw;
    } catch (const std::exception& e) {
      throw reply_for(e);
    }
  }

  // The reply the table gives for e; rethrows the exception being handled
  // when no rule matches (so call it only inside a catch block).
  ErrorReply reply_for(const std::exception& e) const;

 private:
  std::vector<FailureRule> rules_;
};

// Fills "{}" in a rule's text with the failure's message.
std::string fill_reason(std::string_view text, std::string_view reason);

}  // namespace korvel::http
