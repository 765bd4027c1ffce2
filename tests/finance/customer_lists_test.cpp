#include "finance/customer_lists.h"
#include "finance/customer_list_handlers.h"

#include "auth/claims.h"
#include "base/json_reader.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <set>

namespace korvel::finance {
namespace {

TEST(CustomerLists, DisplayCode) {
  struct Case {
    std::string code, shown;
  } cases[] = {
      {"ABC1234", "ABC 1234"}, {"ABC", "ABC"}, {"AB", "AB"}, {"", ""},
      {"ABC 1234", "ABC  1234"},  // a blank already there gets a second one
      {"ABC ", "ABC"},            // trimmed after spacing
      {"ABCD", "ABC D"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayCode(c.code), c.shown) << c.code;
}

TEST(CustomerLists, EmptyListsAreNull) {
  EXPECT_EQ(AccountsJson({}), "null\n");
  EXPECT_EQ(CustomerListJson({}), "null\n");
  EXPECT_EQ(CustomerListJson({CustomerList{3, "K", "A", "G", "P", "T", "U", "USD"}}),
            "[{\"CurrAccTypeCode\":3,\"Cari_Kod\":\"K\",\"Cari_Ad\":\"A\",\"Musteri_Ana_Grubu\":\"G\","
            "\"Piyasa\":\"P\",\"Musteri_Temsilcisi\":\"T\",\"Ulke\":\"U\",\"Doviz_Cinsi\":\"USD\"}]\n");
}

void exec_pg(const std::string& sql) { testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {}); }

// Customers of this test's own markets QMA, QMB and O'Q (a code with a
// quote), each with one book entry; QTB's code is longer than 8 characters.
void insert_scoped_customers() {
  exec_pg("DELETE FROM trCurrAccBook WHERE CurrAccCode LIKE 'QT_%'");
  exec_pg("DELETE FROM prCurrAccAttribute WHERE CurrAccCode LIKE 'QT_%'");
  exec_pg("DELETE FROM cdCurrAccDesc WHERE CurrAccCode LIKE 'QT_%'");
  exec_pg("DELETE FROM cdCurrAcc WHERE CurrAccCode LIKE 'QT_%'");
  exec_pg("DELETE FROM cdCurrAccAttributeDesc WHERE AttributeTypeCode = 1 AND AttributeCode IN ('QMA','QMB','O''Q')");
  exec_pg(
      "INSERT INTO cdCurrAcc (CurrAccTypeCode, CurrAccCode, CompanyCode, IsBlocked, CurrencyCode) VALUES"
      " (3, 'QTA0001', 1, false, 'USD'), (3, 'QTB000123', 1, false, NULL), (3, 'QTC0001', 1, false, 'TRY'),"
      " (3, 'QTD0001', 1, true, 'TRY')");
  exec_pg(
      "INSERT INTO cdCurrAccDesc (CurrAccTypeCode, CurrAccCode, LangCode, CurrAccDescription) VALUES"
      " (3, 'QTA0001', 'TR', 'TEST A'), (3, 'QTC0001', 'TR', 'TEST C'), (3, 'QTD0001', 'TR', 'TEST D')");
  exec_pg(
      "INSERT INTO prCurrAccAttribute (CurrAccTypeCode, CurrAccCode, AttributeTypeCode, AttributeCode) VALUES"
      " (3, 'QTA0001', 1, 'QMA'), (3, 'QTA0001', 5, 'TR'), (3, 'QTB000123', 1, 'QMB'), (3, 'QTC0001', 1, 'O''Q'),"
      " (3, 'QTD0001', 1, 'QMA')");
  exec_pg(
      "INSERT INTO cdCurrAccAttributeDesc (CurrAccTypeCode, AttributeTypeCode, AttributeCode, LangCode, "
      "AttributeDescription) VALUES (3, 1, 'QMA', 'TR', '  TEST   PİYASA ')");
  exec_pg(
      "INSERT INTO trCurrAccBook (CurrAccBookID, CurrAccTypeCode, CurrAccCode) VALUES"
      " ('7e57b000-0000-4000-8000-00000000000a', 3, 'QTA0001'),"
      " ('7e57b000-0000-4000-8000-00000000000b', 3, 'QTB000123'),"
      " ('7e57b000-0000-4000-8000-00000000000c', 3, 'QTC0001')");
}

struct Caller {
  const char* what;
  const char* role;
  std::optional<std::vector<std::string>> markets;
};

http::Request request_as(const Caller& c, const std::string& target) {
  auto req = http::make_request("GET", target);
  auto claims = std::make_shared<auth::Claims>();
  claims->ID = 990001;
  claims->RoleCode = c.role;
  req.ctx.claims = claims;
  req.ctx.piyasa_codes = c.markets;
  return req;
}

// The test's own codes among the answer's codes under key; null → none.
std::set<std::string> own_codes(const std::string& body, const char* key) {
  std::set<std::string> out;
  auto v = json::parse(body);
  if (v.is_null()) return out;
  for (const auto& e : v.as_array()) {
    std::string code(e.at(key).as_string());
    if (code.starts_with("QT")) out.insert(code);
  }
  return out;
}

size_t count(const std::string& body) {
  auto v = json::parse(body);
  return v.is_null() ? 0 : v.as_array().size();
}

TEST(CustomerLists, LimitedToTheCallersMarkets) {
  KORVEL_REQUIRE_ERP_DB();
  insert_scoped_customers();
  using Codes = std::set<std::string>;
  struct Case {
    Caller caller;
    Codes customers, accounts;
    bool only_own;  // nothing of the demo data's markets
  } cases[] = {
      {{"admin", "admin", std::nullopt}, {"QTA0001", "QTB000123", "QTC0001"}, {"QTA0001", "QTB00012", "QTC0001"}, false},
      {{"admin with markets", " Admin ", std::vector<std::string>{"QMA"}},
       {"QTA0001", "QTB000123", "QTC0001"}, {"QTA0001", "QTB00012", "QTC0001"}, false},
      {{"two markets", "sales", std::vector<std::string>{"QMA", "QMB"}}, {"QTA0001", "QTB000123"},
       {"QTA0001", "QTB00012"}, true},
      {{"quote in code", "sales", std::vector<std::string>{"O'Q"}}, {"QTC0001"}, {"QTC0001"}, true},
      {{"no markets", "sales", std::vector<std::string>{}}, {}, {}, true},
      {{"scope not loaded", "sales", std::nullopt}, {}, {}, true},
  };
  for (const auto& c : cases) {
    auto creq = request_as(c.caller, "/api/customer-list");
    http::Response cres;
    testing::handle(GetCustomerListHandler, testing::deps(), creq, cres);
    ASSERT_EQ(cres.effective_status(), 200) << c.caller.what << cres.body;
    EXPECT_EQ(cres.headers.get("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(own_codes(cres.body, "Cari_Kod"), c.customers) << c.caller.what;

    auto areq = request_as(c.caller, "/api/accounts");
    http::Response ares;
    testing::handle(GetAccountsHandler, testing::deps(), areq, ares);
    ASSERT_EQ(ares.effective_status(), 200) << c.caller.what << ares.body;
    EXPECT_EQ(own_codes(ares.body, "account_code"), c.accounts) << c.caller.what;

    if (c.only_own) {
      EXPECT_EQ(count(cres.body), c.customers.size()) << c.caller.what;
      EXPECT_EQ(count(ares.body), c.accounts.size()) << c.caller.what;
    }
    if (c.customers.empty()) {
      EXPECT_EQ(cres.body, "null\n");
      EXPECT_EQ(ares.body, "null\n");
    }
  }
}

TEST(CustomerLists, RowsCarryTheirAttributes) {
  KORVEL_REQUIRE_ERP_DB();
  insert_scoped_customers();
  auto req = request_as({"two markets", "sales", std::vector<std::string>{"QMA", "QMB"}}, "/api/customer-list");
  http::Response res;
  testing::handle(GetCustomerListHandler, testing::deps(), req, res);
  auto list = json::parse(res.body).as_array();
  ASSERT_EQ(list.size(), 2u);
  // Without a name first, as the ERP sorts NULL names.
  EXPECT_EQ(list[0].at("Cari_Kod"), "QTB000123");
  EXPECT_EQ(list[0].at("Cari_Ad"), "");
  EXPECT_EQ(list[0].at("Doviz_Cinsi"), "");
  EXPECT_EQ(list[0].at("Piyasa"), "");
  EXPECT_EQ(list[1].at("Cari_Ad"), "TEST A");
  EXPECT_EQ(list[1].at("Piyasa"), "TEST PİYASA");
  EXPECT_EQ(list[1].at("Doviz_Cinsi"), "USD");
  EXPECT_EQ(list[1].at("CurrAccTypeCode"), 3);

  auto areq = request_as({"two markets", "sales", std::vector<std::string>{"QMA", "QMB"}}, "/api/accounts");
  http::Response ares;
  testing::handle(GetAccountsHandler, testing::deps(), areq, ares);
  EXPECT_EQ(ares.body,
            "[{\"display_code\":\"QTA 0001\",\"account_code\":\"QTA0001\",\"account_name\":\"TEST A\"},"
            "{\"display_code\":\"QTB 00012\",\"account_code\":\"QTB00012\",\"account_name\":\"\"}]\n");
}

TEST(CustomerLists, RefuseCallersWithoutClaims) {
  KORVEL_REQUIRE_ERP_DB();
  for (auto* handler : {GetAccountsHandler, GetCustomerListHandler}) {
    auto req = http::make_request("GET", "/api/accounts");
    http::Response res;
    testing::handle(handler, testing::deps(), req, res);
    EXPECT_EQ(res.effective_status(), 401);
    EXPECT_EQ(res.body, "unauthorized\n");
  }
}

}  // namespace
}  // namespace korvel::finance
