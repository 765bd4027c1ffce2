#pragma once
// The application token of the OAuth 2.0 client-credentials grant: fetched
// on first use, reused until shortly before it expires, and renewed under
// one lock, so that concurrent sends wait for one fetch and share its token.
#include <chrono>
#include <mutex>
#include <string>

namespace korvel::mail {

struct ClientCredentials {
  std::string token_url;  // .../{tenant}/oauth2/v2.0/token
  std::string client_id;
  std::string client_secret;
  std::string scope;      // Graph root + "/.default"
  // A token is renewed this long before it expires, so that it cannot run
  // out during a request that uses it.
  std::chrono::seconds renew_before{60};
};

class TokenSource {
 public:
  using Clock = std::chrono::steady_clock;
  explicit TokenSource(ClientCredentials credentials) : credentials_(std::move(credentials)) {}

  // The current token, fetched first when there is none or it is due for
  // renewal; the fetch must be done by deadline. Throws MailError.
  std::string Token(Clock::time_point deadline);

 private:
  ClientCredentials credentials_;
  std::mutex mutex_;
  std::string token_;
  Clock::time_point renew_at_{};
};

}  // namespace korvel::mail
