#pragma once
// Sending mail as the service's one mailbox. The mailer is created once at
// start-up and shared by every request; it keeps no per-message state.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::mail {

struct Message {
  std::vector<std::string> To;
  std::string Subject;
  std::string Body;      // plain text, used only when BodyHTML is empty
  std::string BodyHTML;
};

// Every failure of a send; what() is the text callers show or log
// ("recipient missing", "graph send mail failed: 400 Bad Request", ...).
struct MailError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  // Sends one message; throws MailError. Never retries.
  virtual void Send(const Message& message) = 0;

  // The password-reset mail with the link in its button text and target.
  void SendPasswordResetMail(const std::string& address, std::string_view link);
};

// The reset mail's HTML body; the link is escaped for the attribute and
// the text, since FRONTEND_URL may hold characters that HTML reads.
std::string PasswordResetMailHtml(std::string_view link);

}  // namespace korvel::mail
