/*
 * Performs one blocking POST with libcurl and hands back status, status line and body. Two
 * callbacks fill the reply while curl_easy_perform runs: collect gathers the body and
 * status_header keeps the reason phrase. An HTTP error status is a normal return that the caller
 * must check; MailError stands for a failed setup or exchange. The encoders for URL paths and form
 * values share one routine.
 */
#include "mail/http_post.h"

#include "http/reply.h"
#include "mail/mailer.h"

#include <curl/curl.h>

#include <fmt/format.h>

#include <memory>
#include <mutex>

namespace korvel::mail {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning any count other than the bytes received would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Keeps the reason phrase of the final status line ("HTTP/1.1 400 Bad Request").
size_t status_header(char* data, size_t size, size_t n, void* out) {
  std::string_view line(data, size * n);
  // "HTTP/1.1 400 Bad Request" has blanks at 8 and 12, so the phrase starts at 13. The status line
  // of an interim answer is overwritten by the one that follows it.
  if (line.starts_with("HTTP/")) {
    auto sp1 = line.find(' ');
    auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    std::string reason;
    if (sp2 != std::string_view::npos) reason = line.substr(sp2 + 1);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
    *static_cast<std::string*>(out) = reason;
  }
  return size * n;
}

std::string percent_encode(std::string_view text, std::string_view keep) {
  std::string out;
  // Bytes are taken as unsigned because isalnum is undefined for negative values. A two-byte UTF-8
  // letter becomes two escapes, and a blank becomes %20.
  for (unsigned char c : text) {
    if (std::isalnum(c) || keep.find(static_cast<char>(c)) != std::string_view::npos) out += static_cast<char>(c);
    else out += fmt::format("%{:02X}", c);
  }
  return out;
}

}  // namespace

PostReply HttpPost(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                   std::chrono::milliseconds limit) {
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw MailError("curl init failed");
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(list, curl_slist_free_all);

  PostReply reply;
  std::string reason;
  char error[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time limits without SIGALRM in a threaded process
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // curl keeps only the pointer, so body must stay alive until curl_easy_perform returns. The
  // explicit size spares curl from measuring it as a C string.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  // Zero would mean "no time limit" to curl, so at least 1 ms is passed.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(limit.count(), 1)));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, status_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &reason);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) throw MailError(error[0] ? std::string(error) : std::string(curl_easy_strerror(rc)));
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  // HTTP/2 has no reason phrase; the standard one stands in.
  if (reason.empty()) reason = std::string(http::reason_phrase(static_cast<int>(reply.status)));
  reply.status_line = fmt::format("{} {}", reply.status, reason);
  return reply;
}

std::string PathSegment(std::string_view text) { return percent_encode(text, "-._~@+"); }

// "+" is escaped here, unlike in PathSegment, because a form decoder reads a plain "+" as a blank.
std::string FormValue(std::string_view text) { return percent_encode(text, "-._~"); }

}  // namespace korvel::mail
