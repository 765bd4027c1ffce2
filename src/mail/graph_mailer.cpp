/*
 * Sends mail by posting JSON to Graph's sendMail endpoint for one configured mailbox.
 * NewGraphMailer turns the service settings into GraphSettings and builds the mailer, whose
 * constructor fixes the URLs once. Send then cleans and checks the message, frames it, gets a
 * token and posts, with one deadline for the network part. Input is checked before the network is
 * touched; refused input, a failed exchange and an error status all surface as MailError.
 */
#include "mail/graph_mailer.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "base/duration_text.h"
#include "base/url_text.h"
#include "mail/http_post.h"
#include "mail/mail_format.h"

#include <fmt/ranges.h>

#include <algorithm>

namespace korvel::mail {
namespace {

std::string trimmed(std::string_view s) { return std::string(text::trim_space(s)); }

// All trailing slashes go, so a base URL set with "/" at its end does not give "//v1.0" once a
// path is appended.
std::string without_trailing_slash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

void write_recipient(json::Writer& w, const std::string& address) {
  w.begin_object().key("emailAddress").begin_object().key("address").string(address).end_object().end_object();
}

// Graph's error bodies are JSON on one line, but a log line must stay one line.
std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

GraphSettings GraphSettingsFrom(const Settings& settings) {
  GraphSettings s;
  s.tenant_id = settings.azure_tenant_id;
  s.client_id = settings.azure_client_id;
  s.client_secret = settings.azure_client_secret;
  s.from = settings.mail_from;
  if (s.tenant_id.empty() || s.client_id.empty() || s.client_secret.empty() || s.from.empty())
    throw MailError("azure graph mailer env missing (AZURE_TENANT_ID/AZURE_CLIENT_ID/AZURE_CLIENT_SECRET/MAIL_FROM)");
  s.reply_to = settings.mail_reply_to;
  s.internal_domain = settings.mail_internal_domain;
  if (!settings.azure_authority_url.empty()) s.authority_url = settings.azure_authority_url;
  if (!settings.graph_base_url.empty()) s.graph_base_url = settings.graph_base_url;
  return s;
}

// Members are initialised in their declared order, settings_ first; the other two read settings_
// because the parameter has been moved from by then. Reordering the fields in the class would
// break this. Tenant and sender pass through PathSegment, so a "/" in either stays inside its
// segment.
GraphMailer::GraphMailer(GraphSettings settings)
    : settings_(std::move(settings)),
      send_url_(without_trailing_slash(settings_.graph_base_url) + "/v1.0/users/" + PathSegment(settings_.from) +
                "/sendMail"),
      tokens_(ClientCredentials{
          without_trailing_slash(settings_.authority_url) + "/" + PathSegment(settings_.tenant_id) +
              "/oauth2/v2.0/token",
          settings_.client_id, settings_.client_secret,
          without_trailing_slash(settings_.graph_base_url) + "/.default", settings_.renew_before}) {}

std::string GraphMailer::SendMailBody(const std::vector<std::string>& to, const std::string& subject,
                                      const std::string& wrapped_html, bool internal) const {
  json::Writer w;
  w.begin_object();
  w.key("message").begin_object();
  w.key("body").begin_object().key("content").string(wrapped_html).key("contentType").string("HTML").end_object();
  w.key("importance").string("normal");
  w.key("internetMessageHeaders").begin_array();
  w.begin_object().key("name").string("X-Mailer").key("value").string("Korvel Graph Mailer").end_object();
  w.begin_object().key("name").string("X-Korvel-Internal").key("value").string(internal ? "true" : "false").end_object();
  w.end_array();
  // A reply-to of blanks only counts as unset, and the key is then left out instead of written
  // with an empty address.
  if (std::string reply_to = trimmed(settings_.reply_to); !reply_to.empty()) {
    w.key("replyTo").begin_array();
    write_recipient(w, reply_to);
    w.end_array();
  }
  w.key("subject").string(subject);
  w.key("toRecipients").begin_array();
  for (const auto& address : to) write_recipient(w, address);
  w.end_array();
  w.end_object();
  w.key("saveToSentItems").boolean(true);
  w.end_object();
  return w.text();
}

void GraphMailer::Send(const Message& message) {
  auto start = std::chrono::steady_clock::now();
  // One deadline covers token and post, so time used up by the token fetch is missing from the
  // post.
  auto deadline = start + settings_.request_timeout;

  std::vector<std::string> to;
  for (const auto& a : message.To)
    if (std::string t = trimmed(a); !t.empty()) to.push_back(std::move(t));
  if (to.empty()) throw MailError("recipient missing");
  std::string subject = trimmed(message.Subject);
  if (subject.empty()) throw MailError("subject missing");

  // The list has at least one entry here, so the true that allRecipientsInDomain gives for an
  // empty list cannot mark a mail as internal. One outside address makes the whole message
  // external.
  bool internal = !settings_.internal_domain.empty() && allRecipientsInDomain(to, settings_.internal_domain);
  // The test is case-sensitive and keeps a subject that already starts with the tag from getting
  // it twice.
  if (internal && !subject.starts_with("[Korvel]")) subject = "[Korvel] " + subject;

  std::string html = trimmed(message.BodyHTML);
  std::string plain = trimmed(message.Body);
  if (html.empty() && !plain.empty()) html = PlainTextAsHtml(plain);
  if (html.empty()) throw MailError("body missing (Body or BodyHTML)");

  logging::logf("✉️ [MAIL] SEND START | from={} | to=[{}] | internal={} | subject={}", settings_.from,
                fmt::join(to, " "), internal, subject);

  std::string body = SendMailBody(to, subject, WrapHtml(html, internal), internal);

  PostReply reply;
  try {
    std::string token = tokens_.Token(deadline);
    // With the default limit of 25000 ms and 4000 ms spent on the token, 21000 ms remain. Having
    // nothing left must throw here, since HttpPost raises a limit of zero or less to 1 ms and
    // would still try.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw MailError("time limit reached");
    reply = HttpPost(send_url_, {"Content-Type: application/json", "Authorization: Bearer " + token}, body, left);
  } catch (const MailError& e) {
    throw MailError(std::string("graph request: ") + e.what());
  }
  // Redirects are not followed, so a 3xx answer counts as a failure along with 4xx and 5xx.
  if (reply.status < 300) {
    logging::logf("✅ [MAIL] SEND OK | to=[{}] | duration={}", fmt::join(to, " "),
                  text::duration_text(std::chrono::steady_clock::now() - start));
    return;
  }
  // Graph's error body goes to the log only; the exception carries just the status line.
  logging::logf("❌ [MAIL] SEND FAILED | status={} | body={}", reply.status_line, one_line(reply.body));
  throw MailError("graph send mail failed: " + reply.status_line);
}

std::shared_ptr<GraphMailer> NewGraphMailer(const Settings& service_settings) {
  GraphSettings settings = GraphSettingsFrom(service_settings);
  // The client secret travels to the token endpoint; over plain HTTP it
  // would cross the network readable (the local stand-in is the exception).
  std::vector<std::string> plain;
  // When both settings hold the same plain URL it is listed once and gives one warning. The
  // warning does not stop the mailer from being created.
  for (const auto* url : {&settings.authority_url, &settings.graph_base_url})
    if (!url->starts_with("https://") && std::find(plain.begin(), plain.end(), *url) == plain.end()) plain.push_back(*url);
  for (const auto& url : plain) logging::logf("⚠️ Graph Mailer: {} is not HTTPS; use it only for a local stand-in", url);
  auto mailer = std::make_shared<GraphMailer>(std::move(settings));
  // The local settings have been moved from by now, so the sender is read from service_settings.
  logging::logf("✉️ Graph Mailer hazır (App-only token) | from={}", service_settings.mail_from);
  return mailer;
}

}  // namespace korvel::mail
