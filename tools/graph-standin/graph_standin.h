#pragma once
// A local stand-in for the two Microsoft services the mailer speaks to, for
// development and tests: the tenant's token endpoint (client-credentials
// grant) and Graph's sendMail. Accepted messages are kept in memory, written
// as JSON files into a folder and logged; nothing is delivered.
#include "http/message.h"

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvel::standin {

struct GraphStandinOptions {
  std::string tenant_id;       // empty: any tenant
  std::string client_id;
  std::string client_secret;
  std::string mail_dir;        // empty: messages are kept in memory only
  std::chrono::seconds token_lifetime{3599};
};

struct ReceivedMail {
  std::string from;  // the mailbox of the request path
  std::string body;  // the sendMail request body exactly as received
  std::string file;  // where it was written, empty without mail_dir
};

class GraphStandin {
 public:
  explicit GraphStandin(GraphStandinOptions options);

  // The handler for the HTTP server.
  void serve(http::Request& req, http::Response& res);

  std::vector<ReceivedMail> mails() const;
  int token_requests() const;

 private:
  void token(http::Request& req, http::Response& res);
  void send_mail(http::Request& req, http::Response& res);
  bool token_valid(const std::string& authorization);

  GraphStandinOptions options_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> tokens_;  // token -> expiry
  std::vector<ReceivedMail> mails_;
  int token_requests_ = 0;
};

}  // namespace korvel::standin
