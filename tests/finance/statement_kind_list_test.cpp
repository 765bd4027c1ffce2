// Every transaction kind a statement route is sent becomes a parameter of
// its statement, and SQL Server takes at most 2100 of them: 500 kinds are
// served, one more is refused with 400 before any database is asked.
#include "finance/statement_handlers.h"

#include "auth/claims.h"
#include "db/erp.h"
#include "db/param.h"
#include "finance/statement_fixture.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvel::finance {
namespace {

http::Request admin_request(const std::string& target, bool account_in_path) {
  auto req = http::make_request("GET", target);
  auto claims = std::make_shared<auth::Claims>();
  claims->ID = 990014;
  claims->RoleCode = "admin";
  req.ctx.claims = claims;
  if (account_in_path) req.ctx.path_vars = {{"id", "QSA 1234"}};
  return req;
}

// SATIS, then made-up kinds up to count values.
std::string kinds(size_t count) {
  std::string q = "&parislemler=SATIS";
  for (size_t i = 1; i < count; ++i) q += "&parislemler=K" + std::to_string(i);
  return q;
}

TEST(StatementKindList, AtMostFiveHundredKindsOnEveryStatementRoute) {
  KORVEL_REQUIRE_ERP_DB();
  ASSERT_EQ(db::kMaxListParameters, 500u);
  testing::provide_document_files(std::filesystem::current_path());
  testing_fixture::load_statement_fixture();
  // An ERP nobody can reach: a refusal that came after a database call
  // would be a 500, not the 400.
  AppDeps unreachable = testing::deps();
  unreachable.erp = db::open_erp("postgresql://postgres@127.0.0.1:1/varne_v3?connect_timeout=2");

  struct Route {
    const char* name;
    RouteHandler handler;
    const char* path;
    bool account_in_path;
    const char* content_type;
  } routes[] = {
      {"statements", GetStatementHeadersHandler, "/api/statements?accountcode=QSA1234", false,
       "application/json; charset=utf-8"},
      {"details", GetStatementDetailsHandler, "/api/statements/QSA%201234/details?x=1", true,
       "application/json; charset=utf-8"},
      {"pdf", ExportPDFHandler, "/api/export-pdf?accountcode=QSA1234", false, "application/pdf"},
      {"summary pdf", ExportStatementHeaderReportPDFHandler, "/api/exportstamentheaderreport-pdf?accountcode=QSA1234",
       false, "application/pdf"},
  };
  struct Case {
    size_t count;
    int status;
    const char* answer;  // nullptr: the route's own answer
  } cases[] = {
      {500, 200, nullptr},
      {501, 400, "En fazla 500 işlem türü gönderilebilir (501 gönderildi)\n"},
      {2000, 400, "En fazla 500 işlem türü gönderilebilir (2000 gönderildi)\n"},
  };
  for (const auto& r : routes) {
    for (const auto& c : cases) {
      auto req = admin_request(std::string(r.path) + "&startdate=2025-03-01&enddate=2025-03-31" + kinds(c.count),
                               r.account_in_path);
      http::Response res;
      testing::handle(r.handler, c.answer ? unreachable : testing::deps(), req, res);
      ASSERT_EQ(res.effective_status(), c.status) << r.name << " " << c.count << ": " << res.body.substr(0, 300);
      if (c.answer) {
        EXPECT_EQ(res.body, c.answer) << r.name;
        EXPECT_EQ(res.headers.get("Content-Type"), "text/plain; charset=utf-8") << r.name;
      } else {
        EXPECT_EQ(res.headers.get("Content-Type"), r.content_type) << r.name;
      }
    }
  }
  // The 500 kinds did select: the statement rows carry the fixture's sale.
  auto req = admin_request(std::string(routes[0].path) + "&startdate=2025-03-01&enddate=2025-03-31" + kinds(500), false);
  http::Response res;
  testing::handle(GetStatementHeadersHandler, testing::deps(), req, res);
  EXPECT_NE(res.body.find("QS-INV-1"), std::string::npos) << res.body.substr(0, 300);
}

}  // namespace
}  // namespace korvel::finance
