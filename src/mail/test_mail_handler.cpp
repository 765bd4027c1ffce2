/*
 * Sends a fixed test message for a signed-in caller and reports the result. The checks run in
 * order, claims, request body, then mailer, so a malformed body gets 400 even where no mailer is
 * configured.
 */
#include "mail/test_mail_handler.h"

#include "auth/claims.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "http/failures.h"
#include "mail/mailer.h"

namespace korvel::mail {

void TestMailHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) throw http::ErrorReply(401, "unauthorized");
  std::string to;
  // Only these two failures have answers of their own; anything else is
  // the guard's internal server error.
  try {
    json::read(json::decode_object(req.body), "to", to);
  } catch (const json::DecodeError&) {
    throw http::ErrorReply(400, "invalid body");
  }
  if (!deps.mailer) throw http::ErrorReply(500, "mailer not configured");
  Message m;
  m.To = {to};
  m.Subject = "Korvel Test Mail";
  m.BodyHTML = "<h3>🎉 Test mail başarılı</h3><p>Microsoft Graph üzerinden gönderildi.</p>";
  try {
    deps.mailer->Send(m);
  } catch (const MailError& e) {
    // The error's own text becomes the reply, so the caller sees the cause, for example "recipient
    // missing" when GraphMailer gets a blank address.
    throw http::ErrorReply(500, e.what());
  }
  json::Writer w;
  w.begin_object().key("message").string("Mail gönderildi").end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::mail
