/*
 * Answers token and sendMail requests over HTTP and remembers what it accepted. serve picks the
 * handler by method and path; token checks the client's form fields and stores a random token with
 * its expiry, which send_mail then demands as a bearer token before it looks at the mailbox and
 * the message. So a client has to fetch a token first. The token map, the mail list and the
 * request counter are shared between server threads and are touched only under mutex_.
 */
#include "graph_standin.h"

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "http/reply.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <fstream>
#include "base/url_text.h"

namespace korvel::standin {
namespace {

// The sizes must match first, because CRYPTO_memcmp reads a.size() bytes from both buffers. Its
// running time does not depend on where the contents differ.
bool same_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string random_token() {
  unsigned char bytes[24];
  // Throwing here means token never stores or hands out a token built from unfilled bytes.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("random source failed");
  std::string out;
  // Two hex digits per byte, so 24 bytes give 48 characters after the prefix.
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return "standin." + out;
}

// The error shapes of the two services, so the mailer meets what it would meet.
void oauth_error(http::Response& res, int status, std::string_view code, std::string_view description) {
  json::Writer w;
  w.begin_object().key("error").string(code).key("error_description").string(description).end_object();
  http::write_json(res, status, std::move(w).finish(), "application/json");
}

void graph_error(http::Response& res, int status, std::string_view code, std::string_view message) {
  json::Writer w;
  w.begin_object().key("error").begin_object().key("code").string(code).key("message").string(message);
  w.end_object().end_object();
  http::write_json(res, status, std::move(w).finish(), "application/json");
}

// Gives the first value found under the name. An absent field looks the same as an empty one, and
// the callers' comparisons handle both alike.
std::string form_value(const std::string& body, std::string_view name) {
  for (auto& [k, v] : text::parse_query(body))
    if (k == name) return v;
  return {};
}

// The parts of a sendMail body Graph insists on; the first fault found, or
// empty when the message is acceptable. Also collects what the log shows.
std::string check_message(const std::string& body, std::vector<std::string>& to, std::string& subject) {
  boost::json::object root;
  try {
    root = json::decode_object(body);
  } catch (const json::DecodeError& e) {
    return std::string("body is not a JSON object: ") + e.what();
  }
  const auto* message = json::find(root, "message");
  if (!message || !message->is_object()) return "message missing";
  const auto& m = message->as_object();
  const auto* s = json::find(m, "subject");
  // The subject is optional: without one the caller's string stays as it was and the mail is still
  // accepted.
  if (s && s->is_string()) subject = std::string(s->as_string());
  const auto* b = json::find(m, "body");
  if (!b || !b->is_object() || !json::find(b->as_object(), "content")) return "message body missing";
  const auto* recipients = json::find(m, "toRecipients");
  if (!recipients || !recipients->is_array() || recipients->as_array().empty()) return "toRecipients missing";
  for (const auto& r : recipients->as_array()) {
    const auto* ea = r.is_object() ? json::find(r.as_object(), "emailAddress") : nullptr;
    const auto* address = ea && ea->is_object() ? json::find(ea->as_object(), "address") : nullptr;
    if (!address || !address->is_string() || address->as_string().find('@') == boost::json::string::npos)
      return "invalid recipient address";
    // Addresses are added as they pass, so after a later fault the list may be partly filled;
    // send_mail returns on a fault without using it.
    to.emplace_back(address->as_string());
  }
  return {};
}

}  // namespace

GraphStandin::GraphStandin(GraphStandinOptions options) : options_(std::move(options)) {
  // Made up front so that send_mail can open files in it directly. An existing folder is fine; a
  // failure throws out of the constructor.
  if (!options_.mail_dir.empty()) std::filesystem::create_directories(options_.mail_dir);
}

void GraphStandin::serve(http::Request& req, http::Response& res) {
  // "/{tenant}/oauth2/v2.0/token" and "/v1.0/users/{from}/sendMail"
  std::string_view path = req.path;
  if (req.method == "POST" && path.ends_with("/oauth2/v2.0/token")) return token(req, res);
  if (req.method == "POST" && path.starts_with("/v1.0/users/") && path.ends_with("/sendMail")) return send_mail(req, res);
  graph_error(res, 404, "NotFound", "no such endpoint in the Graph stand-in");
}

void GraphStandin::token(http::Request& req, http::Response& res) {
  std::string_view path = req.path;
  constexpr size_t kSuffix = std::string_view("/oauth2/v2.0/token").size();
  // The suffix is 18 characters long. For "/abc/oauth2/v2.0/token", 22 characters, this takes 22 -
  // 18 - 1 = 3 from position 1, "abc". A path without a tenant gives an empty string.
  std::string tenant = path.size() > kSuffix + 1 ? std::string(path.substr(1, path.size() - kSuffix - 1)) : "";
  {
    std::lock_guard lock(mutex_);
    // Counted before the checks, so refused requests are included in token_requests().
    ++token_requests_;
  }
  if (!options_.tenant_id.empty() && tenant != options_.tenant_id)
    return oauth_error(res, 400, "invalid_request", "unknown tenant");
  if (form_value(req.body, "grant_type") != "client_credentials")
    return oauth_error(res, 400, "unsupported_grant_type", "only client_credentials is supported");
  if (!form_value(req.body, "scope").ends_with("/.default"))
    return oauth_error(res, 400, "invalid_scope", "scope must end with /.default");
  if (!same_secret(form_value(req.body, "client_id"), options_.client_id) ||
      !same_secret(form_value(req.body, "client_secret"), options_.client_secret))
    return oauth_error(res, 401, "invalid_client", "client id or secret is wrong");

  std::string token = random_token();
  {
    std::lock_guard lock(mutex_);
    // A steady clock keeps the lifetime independent of changes to the system time.
    tokens_[token] = std::chrono::steady_clock::now() + options_.token_lifetime;
  }
  json::Writer w;
  w.begin_object();
  w.key("token_type").string("Bearer");
  w.key("expires_in").integer(options_.token_lifetime.count());
  w.key("access_token").string(token);
  w.end_object();
  http::write_json(res, 200, std::move(w).finish(), "application/json");
}

bool GraphStandin::token_valid(const std::string& authorization) {
  if (!authorization.starts_with("Bearer ")) return false;
  std::lock_guard lock(mutex_);
  // Skips the 7 characters of "Bearer ". A token is already invalid at the exact moment of its
  // expiry.
  auto it = tokens_.find(authorization.substr(7));
  return it != tokens_.end() && std::chrono::steady_clock::now() < it->second;
}

void GraphStandin::send_mail(http::Request& req, http::Response& res) {
  if (!token_valid(req.headers.get("Authorization")))
    return graph_error(res, 401, "InvalidAuthenticationToken", "Access token is missing, unknown or expired.");
  std::string_view path = req.path;
  constexpr size_t kPrefix = std::string_view("/v1.0/users/").size(), kSuffix = std::string_view("/sendMail").size();
  // "/v1.0/users/sendMail" passes serve's test because prefix and suffix share a slash, yet its 20
  // characters are fewer than 12 + 9. Without the size check the unsigned subtraction would wrap
  // around; with it the mailbox is empty and the answer is 404.
  std::string from = path.size() > kPrefix + kSuffix ? std::string(path.substr(kPrefix, path.size() - kPrefix - kSuffix)) : "";
  if (from.empty() || from.find('/') != std::string::npos)
    return graph_error(res, 404, "ErrorInvalidUser", "The requested user is invalid.");

  std::vector<std::string> to;
  std::string subject;
  if (std::string fault = check_message(req.body, to, subject); !fault.empty())
    return graph_error(res, 400, "ErrorInvalidRecipients", fault);

  ReceivedMail mail{from, req.body, {}};
  size_t number;
  {
    // Number, file and list entry are made under one lock, so two requests cannot take the same
    // number. The first mail is 1, goes to 000001.json and sits at index 0.
    std::lock_guard lock(mutex_);
    number = mails_.size() + 1;
    if (!options_.mail_dir.empty()) {
      // The file name is the sequence number only: nothing of the request
      // reaches the file system path.
      mail.file = (std::filesystem::path(options_.mail_dir) / fmt::format("{:06}.json", number)).string();
      json::Writer w;
      // The body can be embedded unquoted because check_message has already parsed it as a JSON
      // object.
      w.begin_object().key("from").string(from).key("sendMail").raw(req.body).end_object();
      std::ofstream(mail.file) << std::move(w).finish();
    }
    mails_.push_back(mail);
  }
  logging::logf("✉️ accepted mail #{} from={} to=[{}] subject={}{}", number, from, fmt::join(to, " "), subject,
                mail.file.empty() ? "" : " → " + mail.file);
  res.status = 202;
}

std::vector<ReceivedMail> GraphStandin::mails() const {
  // The copy is made under the lock, so the caller gets a snapshot that later mails do not change.
  std::lock_guard lock(mutex_);
  return mails_;
}

int GraphStandin::token_requests() const {
  std::lock_guard lock(mutex_);
  return token_requests_;
}

}  // namespace korvel::standin
