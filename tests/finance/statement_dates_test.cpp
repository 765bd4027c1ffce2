// Statement routes asked without dates, or with text that is not a date:
// the ERP converts the date texts itself, and the stand-in converts them as
// SQL Server does (an empty text is 1900-01-01, so nothing lies before or
// between; "abc" fails the statement).
#include "finance/statement_handlers.h"

#include "auth/claims.h"
#include "finance/statement_fixture.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvel::finance {
namespace {

http::Request admin_request(const std::string& target, const char* account_var = nullptr) {
  auto req = http::make_request("GET", target);
  auto claims = std::make_shared<auth::Claims>();
  claims->ID = 990013;
  claims->RoleCode = "admin";
  req.ctx.claims = claims;
  if (account_var) req.ctx.path_vars = {{"id", account_var}};
  return req;
}

struct Route {
  const char* name;
  RouteHandler handler;
  const char* path;  // the account goes in the query unless the route takes it in the path
  bool account_in_path;
  const char* content_type;
  const char* empty_body;         // the answer without rows; nullptr: a document
  const char* not_a_date_prefix;  // the start of the refusal of "abc"
};

const Route kRoutes[] = {
    {"statements", GetStatementHeadersHandler, "/api/statements?accountcode=QSA1234", false,
     "application/json; charset=utf-8", "null\n", "Error fetching statements: MSSQL query error: "},
    {"details", GetStatementDetailsHandler, "/api/statements/QSA%201234/details?x=1", true,
     "application/json; charset=utf-8", "null\n", "Error fetching statement details: detay sorgu hatası: "},
    {"pdf", ExportPDFHandler, "/api/export-pdf?accountcode=QSA1234", false, "application/pdf", nullptr,
     "header sorgu hatası: "},
    {"summary pdf", ExportStatementHeaderReportPDFHandler, "/api/exportstamentheaderreport-pdf?accountcode=QSA1234",
     false, "application/pdf", nullptr, "header sorgu hatası: "},
};

class StatementDates : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_ERP_DB();
    testing::provide_document_files(std::filesystem::current_path());
    testing_fixture::load_statement_fixture();
  }
  http::Response get(const Route& r, const std::string& dates) {
    auto req = admin_request(std::string(r.path) + dates, r.account_in_path ? "QSA 1234" : nullptr);
    http::Response res;
    testing::handle(r.handler, testing::deps(), req, res);
    return res;
  }
};

TEST_F(StatementDates, WithoutDatesAnswerNoRows) {
  for (const auto& r : kRoutes) {
    for (const char* dates : {"", "&startdate=&enddate=", "&startdate=%20&enddate=%20"}) {
      auto res = get(r, dates);
      ASSERT_EQ(res.effective_status(), 200) << r.name << dates << ": " << res.body;
      EXPECT_EQ(res.headers.get("Content-Type"), r.content_type) << r.name << dates;
      if (r.empty_body) EXPECT_EQ(res.body, r.empty_body) << r.name << dates;
    }
  }
}

// A blank start is 1900-01-01 there too: everything up to the end date.
TEST_F(StatementDates, BlankStartReachesBackToTheFirstEntry) {
  auto res = get(kRoutes[0], "&startdate=%20&enddate=2025-02-28&parislemler=SATIS&parislemler=TAHSILAT");
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  for (const char* no : {"QS-OLD-1", "QS-OLD-2", "QS-OLD-4"})
    EXPECT_NE(res.body.find(no), std::string::npos) << no << ": " << res.body;
  EXPECT_EQ(res.body.find("QS-INV-1"), std::string::npos) << res.body;
}

TEST_F(StatementDates, TextThatIsNoDateIsRefused) {
  for (const auto& r : kRoutes) {
    auto res = get(r, "&startdate=abc&enddate=2025-03-31");
    EXPECT_EQ(res.effective_status(), 500) << r.name;
    EXPECT_EQ(res.body.rfind(r.not_a_date_prefix, 0), 0u) << r.name << ": " << res.body;
    EXPECT_EQ(res.headers.get("Content-Type"), "text/plain; charset=utf-8") << r.name;
  }
}

}  // namespace
}  // namespace korvel::finance
