// The Graph mailer against the in-process stand-in: the exact sendMail
// body, the failures in the order they are tested, one token shared by
// concurrent sends, its renewal, and the time limit.
#include "mail/graph_mailer.h"
#include "support/capture_log.h"
#include "support/graph_standin_server.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvel::mail {
namespace {

struct GraphMailerTest : ::testing::Test {
  testing::CaptureLog log;
  testing::StandinServer graph;

  // Sends and returns the error text, empty on success.
  static std::string send(GraphMailer& mailer, const Message& m) {
    // Only MailError becomes text; an exception of another type leaves the helper and fails the
    // test. Callers read an empty result as success.
    try {
      mailer.Send(m);
      return {};
    } catch (const MailError& e) {
      return e.what();
    }
  }
};

// The whole body is compared as one string, so key order and escaping count as well as values:
// inside "message" the keys stand in alphabetical order, and replyTo is absent, not empty, when no
// reply address is set.
TEST_F(GraphMailerTest, SendsTheExactRequestBody) {
  const std::string div = R"(\n\u003cdiv style=\"font-family:Segoe UI, Arial, sans-serif; font-size:14px; color:#1f1f1f;\"\u003e\n  )";
  struct Case {
    std::string name, reply_to, domain;
    Message message;
    std::string body;
  } cases[] = {
      {"internal: blanks dropped, domain in mixed case, prefix kept, reply-to trimmed",
       " destek@varne.com.tr ", "Varne.com.TR",
       {{" ", "Ali@VARNE.com.tr ", "", "ayse@varne.com.tr"}, " [Korvel] Haftalık rapor ", "ignored text", "<p>Rapor & özet</p>"},
       R"({"message":{"body":{"content":")" + div +
           R"(\u003cp\u003eRapor \u0026 özet\u003c/p\u003e\n  \u003chr style=\"border:none;border-top:1px solid #e5e5e5;margin:16px 0;\" /\u003e\n  \u003cdiv style=\"font-size:12px;color:#666;\"\u003e\n    Bu e-posta Korvel sistemi tarafından otomatik oluşturulmuştur.\n  \u003c/div\u003e\n\u003c/div\u003e","contentType":"HTML"},"importance":"normal","internetMessageHeaders":[{"name":"X-Mailer","value":"Korvel Graph Mailer"},{"name":"X-Korvel-Internal","value":"true"}],"replyTo":[{"emailAddress":{"address":"destek@varne.com.tr"}}],"subject":"[Korvel] Haftalık rapor","toRecipients":[{"emailAddress":{"address":"Ali@VARNE.com.tr"}},{"emailAddress":{"address":"ayse@varne.com.tr"}}]},"saveToSentItems":true})"},
      {"external, body only and escaped, no replyTo", "", "varne.com.tr",
       {{"x@gmail.com"}, "Rapor", "  a & b < c > d \"e\" 'f'\nline2  ", "  "},
       R"({"message":{"body":{"content":")" + div +
           R"(\u003cpre style=\"font-family:Segoe UI, Arial, sans-serif; white-space:pre-wrap;\"\u003ea \u0026amp; b \u0026lt; c \u0026gt; d \u0026quot;e\u0026quot; \u0026#39;f\u0026#39;\nline2\u003c/pre\u003e\n\u003c/div\u003e","contentType":"HTML"},"importance":"normal","internetMessageHeaders":[{"name":"X-Mailer","value":"Korvel Graph Mailer"},{"name":"X-Korvel-Internal","value":"false"}],"subject":"Rapor","toRecipients":[{"emailAddress":{"address":"x@gmail.com"}}]},"saveToSentItems":true})"},
  };
  size_t sent = 0;
  for (const auto& c : cases) {
    auto settings = graph.settings();
    settings.reply_to = c.reply_to;
    settings.internal_domain = c.domain;
    GraphMailer mailer(settings);
    ASSERT_EQ(send(mailer, c.message), "") << c.name;
    auto mails = graph.standin.mails();
    // Exactly one mail more per case, so a lost or doubled send stops the test, and back() below
    // is surely this case's mail.
    ASSERT_EQ(mails.size(), ++sent) << c.name;
    EXPECT_EQ(mails.back().from, "noreply@varnetekstil.com.tr");
    EXPECT_EQ(mails.back().body, c.body) << c.name;
  }
  // The log shows the cleaned values: blank recipients gone, the others trimmed but in their own
  // letter case and joined by a space, the subject trimmed with its prefix.
  EXPECT_TRUE(log.has_err("✉️ [MAIL] SEND START | from=noreply@varnetekstil.com.tr | to=[Ali@VARNE.com.tr ayse@varne.com.tr] | internal=true | subject=[Korvel] Haftalık rapor"));
  // The text ends at "duration=" because the time taken differs from run to run.
  EXPECT_TRUE(log.has_err("✅ [MAIL] SEND OK | to=[x@gmail.com] | duration="));
}

// A prefix already present counts even with no blank after it: "[Korvel]Rapor" is sent unchanged.
// With an empty domain the same recipient gets no prefix.
TEST_F(GraphMailerTest, PrefixesInternalSubjectsOnceAndNeverWithoutDomain) {
  struct Case {
    std::string domain, subject, expected;
  } cases[] = {
      {"varne.com.tr", "Rapor", R"("subject":"[Korvel] Rapor")"},
      {"varne.com.tr", "[Korvel]Rapor", R"("subject":"[Korvel]Rapor")"},
      {"", "Rapor", R"("subject":"Rapor")"},
  };
  for (const auto& c : cases) {
    auto settings = graph.settings();
    settings.internal_domain = c.domain;
    GraphMailer mailer(settings);
    ASSERT_EQ(send(mailer, {{"a@varne.com.tr"}, c.subject, "", "<p>x</p>"}), "");
    // The fragment starts at the key and ends with the closing quote, so a doubled prefix or
    // trailing text would not match.
    EXPECT_NE(graph.standin.mails().back().body.find(c.expected), std::string::npos) << c.domain << c.subject;
  }
}

// The order shows in cases that break several rules at once. The first has blank recipients,
// subject and body but reports the recipients; the second lacks a subject and a body but reports
// the subject. The last two messages pass these checks and fail only at a server.
TEST_F(GraphMailerTest, FailuresInTheOrderTheyAreTested) {
  auto wrong_secret = graph.settings();
  wrong_secret.client_secret = "not-the-secret";
  struct Case {
    std::string name;
    GraphSettings settings;
    Message message;
    std::string error;  // the start of the error text
  } cases[] = {
      {"blank recipients only", graph.settings(), {{" ", ""}, "", "", ""}, "recipient missing"},
      {"blank subject", graph.settings(), {{"a@x.com"}, "  ", "", ""}, "subject missing"},
      {"no body", graph.settings(), {{"a@x.com"}, "s", " ", "\n"}, "body missing (Body or BodyHTML)"},
      {"Graph refuses the message", graph.settings(), {{"not-an-address"}, "s", "b", ""},
       "graph send mail failed: 400 Bad Request"},
      {"token endpoint refuses the client", wrong_secret, {{"a@x.com"}, "s", "b", ""},
       "graph request: token: 401 Unauthorized"},
  };
  for (const auto& c : cases) {
    GraphMailer mailer(c.settings);
    std::string error = send(mailer, c.message);
    EXPECT_TRUE(error.starts_with(c.error)) << c.name << ": " << error;
  }
  // None of the five cases may leave a mail behind, whichever step refused it.
  EXPECT_TRUE(graph.standin.mails().empty());
  // Graph's answer is in the log, never the secret.
  EXPECT_TRUE(log.has_err("❌ [MAIL] SEND FAILED | status=400 Bad Request | body={\"error\":{\"code\":\"ErrorInvalidRecipients\""));
  // Runs over the captured lines of all five cases, including the one whose token request was
  // refused.
  for (const auto& line : log.err()) EXPECT_EQ(line.find(testing::kStandinSecret), std::string::npos) << line;
}

// Eight threads with three sends each give 24 mails. The mailer starts without a token, so the
// first sends compete for it; a single token request means the others used the one already
// fetched.
TEST_F(GraphMailerTest, ConcurrentSendsShareOneToken) {
  GraphMailer mailer(graph.settings());
  std::vector<std::thread> threads;
  // Atomic because all threads may add to it; it is compared only after the joins.
  std::atomic<int> failures = 0;
  // The index is captured by value since it changes while the threads run. The mailer and the
  // counter are captured by reference, which holds because every thread is joined before they go
  // out of scope.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int j = 0; j < 3; ++j)
        if (!send(mailer, {{"a" + std::to_string(i) + "@x.com"}, "s", "b", ""}).empty()) ++failures;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(graph.standin.mails().size(), 24u);
  EXPECT_EQ(graph.standin.token_requests(), 1);
}

// The token lives one second and the renewal margin is zero, so it serves until it expires. The
// first two sends must both fit into that second for the count of 1 to hold; the 1200 ms sleep
// then carries the third past it.
TEST_F(GraphMailerTest, RenewsTheTokenWhenItExpires) {
  testing::StandinServer short_lived(std::chrono::seconds(1));
  auto settings = short_lived.settings();
  settings.renew_before = std::chrono::seconds(0);
  GraphMailer mailer(settings);
  ASSERT_EQ(send(mailer, {{"a@x.com"}, "s", "b", ""}), "");
  ASSERT_EQ(send(mailer, {{"a@x.com"}, "s", "b", ""}), "");
  EXPECT_EQ(short_lived.standin.token_requests(), 1);
  // The stand-in refuses an expired token, so only a renewed one passes.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  ASSERT_EQ(send(mailer, {{"a@x.com"}, "s", "b", ""}), "");
  EXPECT_EQ(short_lived.standin.token_requests(), 2);
  EXPECT_EQ(short_lived.standin.mails().size(), 3u);
}

TEST_F(GraphMailerTest, APeerThatNeverAnswersEndsAtTheTimeLimit) {
  testing::SilentPeer silent;
  auto token_hangs = graph.settings();
  token_hangs.authority_url = silent.url();
  auto send_hangs = graph.settings();
  send_hangs.graph_base_url = silent.url();
  send_hangs.authority_url = graph.url();
  for (auto settings : {token_hangs, send_hangs}) {
    settings.request_timeout = std::chrono::milliseconds(700);
    GraphMailer mailer(settings);
    auto start = std::chrono::steady_clock::now();
    std::string error = send(mailer, {{"a@x.com"}, "s", "b", ""});
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(error.starts_with("graph request: ")) << error;
    // The lower bound, 100 ms under the 700 ms limit, shows that the mailer really waited and was
    // not turned away at once. The upper one is far below the 25 s default, so the configured
    // limit was the one applied.
    EXPECT_GE(took, std::chrono::milliseconds(600));
    EXPECT_LT(took, std::chrono::seconds(3));
  }
}

TEST(GraphSettings, RequiredSettingsAndDefaults) {
  const char* names[] = {"AZURE_TENANT_ID", "AZURE_CLIENT_ID", "AZURE_CLIENT_SECRET", "MAIL_FROM"};
  // The environment belongs to the whole process, so every round starts from the full set and then
  // blanks a single name. The blanks around "value" check that settings are trimmed.
  auto set_all = [&] {
    for (auto* n : names) setenv(n, " value ", 1);
    unsetenv("AZURE_AUTHORITY_URL");
    unsetenv("GRAPH_BASE_URL");
  };
  set_all();
  auto s = GraphSettingsFrom(Settings::from_env());
  EXPECT_EQ(s.tenant_id, "value");
  EXPECT_EQ(s.authority_url, "https://login.microsoftonline.com");
  EXPECT_EQ(s.graph_base_url, "https://graph.microsoft.com");
  EXPECT_EQ(s.request_timeout, std::chrono::seconds(25));
  for (auto* missing : names) {
    set_all();
    // A value of blanks counts as missing, just as an unset one would.
    setenv(missing, "  ", 1);
    try {
      GraphSettingsFrom(Settings::from_env());
      // Reached only if nothing was thrown. It does not end the test, so the remaining names are
      // still tried.
      ADD_FAILURE() << missing;
    } catch (const MailError& e) {
      // One text names all four settings, whichever of them is missing.
      EXPECT_STREQ(e.what(),
                   "azure graph mailer env missing (AZURE_TENANT_ID/AZURE_CLIENT_ID/AZURE_CLIENT_SECRET/MAIL_FROM)");
    }
  }
  // Keeps the made-up values from tests that run later in the same process.
  for (auto* n : names) unsetenv(n);
}

}  // namespace
}  // namespace korvel::mail
