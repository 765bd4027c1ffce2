/*
 * Composes the password-reset mail and passes it to the virtual Send, so the concrete mailer
 * delivers it and its MailError reaches the caller.
 */
#include "mail/mailer.h"

#include "mail/mail_format.h"

namespace korvel::mail {

std::string PasswordResetMailHtml(std::string_view link) {
  // One escaped copy serves both places: "?a=1&b=2" becomes "?a=1&amp;b=2" in the link target and
  // the visible text.
  std::string escaped = htmlEscape(link);
  return "<p>Merhaba,</p>\n"
         "\t\t<p>Parolanızı sıfırlamak için aşağıdaki bağlantıya tıklayın:</p>\n"
         "\t\t<p>\n"
         "\t\t  <a href=\"" + escaped + "\">" + escaped + "</a>\n"
         "\t\t</p>\n"
         "\t\t<p>Bu bağlantı <strong>30 dakika</strong> geçerlidir ve tek kullanımlıktır.</p>";
}

void Mailer::SendPasswordResetMail(const std::string& address, std::string_view link) {
  Message m;
  m.To = {address};
  m.Subject = "Parola Sıfırlama";
  m.BodyHTML = PasswordResetMailHtml(link);
  Send(m);
}

}  // namespace korvel::mail
