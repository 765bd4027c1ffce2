/*
 * Checks the text functions behind the mails by calling them directly and comparing whole results:
 * the domain test that tells internal recipients from external ones, HTML escaping, and the
 * password reset body, whose link must come out escaped. No server or database takes part.
 */
#include "mail/mail_format.h"
#include "mail/mailer.h"

#include <gtest/gtest.h>

namespace korvel::mail {
namespace {

// Addresses and domain are compared trimmed and without regard to letter case. An empty list
// counts as internal, so refusing it is left to the caller.
TEST(MailFormat, AllRecipientsInDomain) {
  struct Case {
    std::vector<std::string> to;
    std::string domain;
    bool internal;
  } cases[] = {
      {{"a@varne.com.tr", " B@VARNE.com.TR "}, "Varne.Com.Tr ", true},
      {{"a@varne.com.tr", "x@gmail.com"}, "varne.com.tr", false},
      {{"a@sub.varne.com.tr"}, "varne.com.tr", false},   // a sub-domain is another domain
      {{"avarne.com.tr"}, "varne.com.tr", false},       // no "@" before the domain
      {{"@x"}, "varne.com.tr", false},                  // shorter than the suffix
      {{}, "varne.com.tr", true},
  };
  for (const auto& c : cases) EXPECT_EQ(allRecipientsInDomain(c.to, c.domain), c.internal) << c.to.size();
}

// Entities in the input get no special treatment: "&amp;" becomes "&amp;amp;". Letters outside
// ASCII pass unchanged.
TEST(MailFormat, HtmlEscapeInOnePass) {
  EXPECT_EQ(htmlEscape(R"(a & <b> "c" 'd' &amp;)"), "a &amp; &lt;b&gt; &quot;c&quot; &#39;d&#39; &amp;amp;");
  EXPECT_EQ(htmlEscape("Şule ğ"), "Şule ğ");
}

TEST(MailFormat, ResetMailEscapesTheLinkForAttributeAndText) {
  std::string html = PasswordResetMailHtml(R"(https://x.example/a?b=1&c="><script>/password-reset/ab)");
  std::string escaped = "https://x.example/a?b=1&amp;c=&quot;&gt;&lt;script&gt;/password-reset/ab";
  EXPECT_EQ(html,
            "<p>Merhaba,</p>\n"
            "\t\t<p>Parolanızı sıfırlamak için aşağıdaki bağlantıya tıklayın:</p>\n"
            "\t\t<p>\n"
            "\t\t  <a href=\"" + escaped + "\">" + escaped + "</a>\n"
            "\t\t</p>\n"
            "\t\t<p>Bu bağlantı <strong>30 dakika</strong> geçerlidir ve tek kullanımlıktır.</p>");
}

}  // namespace
}  // namespace korvel::mail
