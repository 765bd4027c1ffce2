#pragma once
// Mail through Microsoft Graph (sendMail) as one mailbox, authenticated
// with an application token of the client-credentials grant.
#include "base/settings.h"
#include "mail/mailer.h"
#include "mail/token_source.h"

#include <chrono>
#include <memory>
#include <string>

namespace korvel::mail {

inline constexpr std::string_view kDefaultAuthorityUrl = "https://login.microsoftonline.com";
inline constexpr std::string_view kDefaultGraphBaseUrl = "https://graph.microsoft.com";

struct GraphSettings {
  std::string tenant_id, client_id, client_secret;
  std::string from;
  std::string reply_to;         // optional
  std::string internal_domain;  // optional; empty: no mail is internal
  std::string authority_url = std::string(kDefaultAuthorityUrl);
  std::string graph_base_url = std::string(kDefaultGraphBaseUrl);
  // The whole of one send (token included) must be done within this.
  std::chrono::milliseconds request_timeout{25000};
  std::chrono::seconds renew_before{60};
};

// The mail part of the service's settings (already trimmed and defaulted
// there): tenant, client id, client secret and sender are required, reply-to
// and internal domain optional. Throws MailError when a required one is empty.
GraphSettings GraphSettingsFrom(const Settings& settings);

class GraphMailer : public Mailer {
 public:
  explicit GraphMailer(GraphSettings settings);
  void Send(const Message& message) override;

  // The sendMail request body for a cleaned message (exposed for tests).
  std::string SendMailBody(const std::vector<std::string>& to, const std::string& subject,
                           const std::string& wrapped_html, bool internal) const;

 private:
  GraphSettings settings_;
  std::string send_url_;
  TokenSource tokens_;
};

// Creates the mailer from the service's settings; the token is fetched on
// the first send. Throws MailError when a required setting is missing.
std::shared_ptr<GraphMailer> NewGraphMailer(const Settings& settings);

}  // namespace korvel::mail
