#pragma once
// One outgoing HTTPS POST through libcurl, for the token endpoint and
// Graph. No redirects are followed and only http and https are spoken.
#include <chrono>
#include <string>
#include <vector>

namespace korvel::mail {

struct PostReply {
  long status = 0;
  std::string status_line;  // "202 Accepted", "400 Bad Request"
  std::string body;
};

// Throws MailError with curl's text when no answer arrives (connection,
// TLS, time limit). limit is the whole exchange's time limit.
PostReply HttpPost(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                   std::chrono::milliseconds limit);

// A path segment percent-encoded so that a setting can never change the
// path ("/" or "?" in a tenant id or address); "@" stays readable.
std::string PathSegment(std::string_view text);

// application/x-www-form-urlencoded value.
std::string FormValue(std::string_view text);

}  // namespace korvel::mail
