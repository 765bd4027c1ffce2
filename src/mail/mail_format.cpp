/*
 * Decides whether a mail is internal and builds the HTML around its text. Plain text is escaped by
 * PlainTextAsHtml and then framed by WrapHtml; HTML goes straight to WrapHtml, which inserts it as
 * it is, so text must be escaped before it gets there.
 */
#include "mail/mail_format.h"

#include "base/utf8.h"

#include <algorithm>

namespace korvel::mail {
namespace {

std::string lower_trimmed(std::string_view s) {
  std::string out(text::trim_space(s));
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

bool allRecipientsInDomain(const std::vector<std::string>& addresses, std::string_view domain) {
  // The "@" in front makes the match cover the whole domain: for "example.com", an address at
  // "mail.example.com" or "notexample.com" does not count.
  std::string suffix = "@" + lower_trimmed(domain);
  return std::all_of(addresses.begin(), addresses.end(),
                     [&](const std::string& a) { return lower_trimmed(a).ends_with(suffix); });
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each input character is looked at once, so the "&" of an added "&lt;" is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string PlainTextAsHtml(std::string_view text) {
  return "<pre style=\"font-family:Segoe UI, Arial, sans-serif; white-space:pre-wrap;\">" + htmlEscape(text) +
         "</pre>";
}

std::string WrapHtml(std::string_view html, bool internal) {
  std::string out = "\n<div style=\"font-family:Segoe UI, Arial, sans-serif; font-size:14px; color:#1f1f1f;\">\n";
  out += "  ";
  out += html;
  out += "\n";
  if (internal) {
    out += "  <hr style=\"border:none;border-top:1px solid #e5e5e5;margin:16px 0;\" />\n";
    out += "  <div style=\"font-size:12px;color:#666;\">\n";
    out += "    Bu e-posta Korvel sistemi tarafından otomatik oluşturulmuştur.\n";
    out += "  </div>\n";
  }
  out += "</div>";
  return out;
}

}  // namespace korvel::mail
