#pragma once
// The text rules of outgoing mail: the internal-domain test, HTML escaping
// and the frame every message body is wrapped in.
#include <string>
#include <string_view>
#include <vector>

namespace korvel::mail {

// True when every address, trimmed and lower-cased, ends with "@" and the
// (trimmed, lower-cased) domain; an empty list is true.
bool allRecipientsInDomain(const std::vector<std::string>& addresses, std::string_view domain);

// & < > " ' as &amp; &lt; &gt; &quot; &#39; in one pass.
std::string htmlEscape(std::string_view text);

// A plain-text body as a pre element that keeps its line breaks.
std::string PlainTextAsHtml(std::string_view text);

// The frame of every message: a div with the house font around the HTML,
// and for internal mail a rule and the automatic-mail footer.
std::string WrapHtml(std::string_view html, bool internal);

}  // namespace korvel::mail
