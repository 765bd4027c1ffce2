/*
 * Tests the customer list and accounts routes, from their text functions up to the handlers over
 * the ERP test database, and then the customer list cache in front of the real statement. Tests
 * that compare rows first call insert_scoped_customers, which resets a small set of customers
 * whose codes begin with QT. A Caller is turned into a request by request_as and handed straight
 * to a handler. The cache tests put their own cache into a copy of the dependencies with
 * deps_with, and most move its time by hand.
 */
#include "finance/customer_lists.h"
#include "finance/customer_list_handlers.h"
#include "finance/customer_list_cache.h"

#include "auth/claims.h"
#include "base/json_reader.h"
#include "support/capture_log.h"
#include "support/test_clock.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace korvel::finance {
namespace {

// The blank goes in after the third character and the result is trimmed afterwards, so "ABC "
// first becomes "ABC" with two blanks and ends as "ABC". Codes of three characters or fewer keep
// their text.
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

// An empty list is written as null, not as []. The full-text comparison also fixes the order of
// the keys and the closing newline.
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
  // Old rows go first so that the inserts can be repeated by each test that calls this. In LIKE
  // the underscore stands for any one character, so the pattern takes every code with QT and at
  // least one more character.
  exec_pg("DELETE FROM trCurrAccBook WHERE CurrAccCode LIKE 'QT_%'");
  exec_pg("DELETE FROM prCurrAccAttribute WHERE CurrAccCode LIKE 'QT_%'");
  exec_pg("DELETE FROM cdCurrAccDesc WHERE CurrAccCode LIKE 'QT_%'");
  exec_pg("DELETE FROM cdCurrAcc WHERE CurrAccCode LIKE 'QT_%'");
  // These rows are keyed by attribute code and not by customer, so the QT pattern cannot reach
  // them. The doubled quote is a single one inside an SQL text.
  exec_pg("DELETE FROM cdCurrAccAttributeDesc WHERE AttributeTypeCode = 1 AND AttributeCode IN ('QMA','QMB','O''Q')");
  // QTD0001 is blocked and gets no book entry below, so it is in none of the expected lists, not
  // even an administrator's, although its market is QMA.
  exec_pg(
      "INSERT INTO cdCurrAcc (CurrAccTypeCode, CurrAccCode, CompanyCode, IsBlocked, CurrencyCode) VALUES"
      " (3, 'QTA0001', 1, false, 'USD'), (3, 'QTB000123', 1, false, NULL), (3, 'QTC0001', 1, false, 'TRY'),"
      " (3, 'QTD0001', 1, true, 'TRY')");
  // QTB000123 gets no name here; RowsCarryTheirAttributes relies on that for the empty name and
  // for its place at the front.
  exec_pg(
      "INSERT INTO cdCurrAccDesc (CurrAccTypeCode, CurrAccCode, LangCode, CurrAccDescription) VALUES"
      " (3, 'QTA0001', 'TR', 'TEST A'), (3, 'QTC0001', 'TR', 'TEST C'), (3, 'QTD0001', 'TR', 'TEST D')");
  // The attribute of type 1 holds the market code by which a caller's list is limited.
  exec_pg(
      "INSERT INTO prCurrAccAttribute (CurrAccTypeCode, CurrAccCode, AttributeTypeCode, AttributeCode) VALUES"
      " (3, 'QTA0001', 1, 'QMA'), (3, 'QTA0001', 5, 'TR'), (3, 'QTB000123', 1, 'QMB'), (3, 'QTC0001', 1, 'O''Q'),"
      " (3, 'QTD0001', 1, 'QMA')");
  // The extra blanks matter: the route must answer "TEST PİYASA", trimmed and with single blanks.
  // QMB gets no description, so its customer shows an empty Piyasa.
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
  // nullopt means the markets were never loaded into the request, which differs from a loaded but
  // empty list. Both must leave a caller who is no administrator without rows.
  std::optional<std::vector<std::string>> markets;
};

// Claims and markets are set directly in the request context, so no token or login is involved.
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
    // Administrators also see the demo data, which must not disturb the comparison.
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
    // The accounts route cuts codes to 8 characters, so QTB000123 is expected there as QTB00012
    // while the customer list keeps it whole.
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
  // The role " Admin " must count as administrator despite its capital and blanks, and markets
  // attached to an administrator must not narrow the list.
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

    // own_codes drops foreign customers and merges repeated ones, so the plain row count is what
    // catches either. It cannot be used for administrators, whose answers include the demo data.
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
  // Stops the test here on a wrong size, before list[0] and list[1] are read.
  ASSERT_EQ(list.size(), 2u);
  // Without a name first, as the ERP sorts NULL names.
  EXPECT_EQ(list[0].at("Cari_Kod"), "QTB000123");
  // The missing name, the NULL currency and the market without a description must all arrive as
  // empty texts, not as null.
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
  // The display code is made from the cut code: QTB000123 becomes QTB00012 and then "QTB 00012".
  EXPECT_EQ(ares.body,
            "[{\"display_code\":\"QTA 0001\",\"account_code\":\"QTA0001\",\"account_name\":\"TEST A\"},"
            "{\"display_code\":\"QTB 00012\",\"account_code\":\"QTB00012\",\"account_name\":\"\"}]\n");
}

// The customer list cache in front of the real statement.
using namespace std::chrono_literals;

using testing::TestClock;

// Works on a copy, so the dependencies other tests get from testing::deps() keep their own cache.
AppDeps deps_with(std::shared_ptr<CustomerListCache> cache) {
  AppDeps deps = testing::deps();
  deps.customer_lists = std::move(cache);
  return deps;
}

http::Response customer_list(const AppDeps& deps, const Caller& caller) {
  auto req = request_as(caller, "/api/customer-list");
  http::Response res;
  testing::handle(GetCustomerListHandler, deps, req, res);
  return res;
}

const Caller kTwoMarkets{"two markets", "sales", std::vector<std::string>{"QMA", "QMB"}};

// From a warm cache every caller gets, byte for byte, what a read of its
// own gives at that moment: never another market's customers. Each request
// logs its two lines, answered from the cache or not.
TEST(CustomerLists, CachedListsAreEachCallersOwnFreshList) {
  KORVEL_REQUIRE_ERP_DB();
  insert_scoped_customers();
  const Caller callers[] = {
      {"admin", "admin", std::nullopt},
      {"one market", "sales", std::vector<std::string>{"QMA"}},
      {"other market", "sales", std::vector<std::string>{"QMB"}},
      {"two markets", "sales", std::vector<std::string>{"QMA", "QMB"}},
      {"quote in code", "sales", std::vector<std::string>{"O'Q"}},
      {"no markets", "sales", std::vector<std::string>{}},
      {"admin with markets", " Admin ", std::vector<std::string>{"QMA"}},
  };
  TestClock t;
  // Nobody moves this clock, so nothing expires and the whole second round is answered from the
  // cache.
  AppDeps cached = deps_with(std::make_shared<CustomerListCache>(30s, t.clock()));
  // With a bound of 0 nothing is kept, so each answer from here is a read of its own to compare
  // with.
  AppDeps fresh = deps_with(std::make_shared<CustomerListCache>(0s));
  testing::CaptureLog log;
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : callers) {
      auto want = customer_list(fresh, c);
      auto got = customer_list(cached, c);
      ASSERT_EQ(got.effective_status(), 200) << c.what << got.body;
      EXPECT_EQ(got.body, want.body) << c.what << ", round " << round;
      EXPECT_EQ(got.headers.get("Content-Type"), "application/json; charset=utf-8");
    }
  }
  EXPECT_EQ(cached.customer_lists->Entries(), 6u);  // the administrators share theirs

  // Two rounds, two caches and seven callers make 28 requests, and both log lines must appear 28
  // times.
  size_t requests = 2 * 2 * std::size(callers), asked = 0, done = 0;
  for (const auto& l : log.err()) {
    if (l.find("📥 /api/customers | user=990001 admin=") != std::string::npos) ++asked;
    if (l.find("✅ Customer list DONE | user=990001 | resultCount=") != std::string::npos) ++done;
  }
  EXPECT_EQ(asked, requests);
  EXPECT_EQ(done, requests);
  EXPECT_TRUE(log.has_err("✅ Customer list DONE | user=990001 | resultCount=2"));  // two markets, from the cache
}

TEST(CustomerLists, AChangedCustomerIsSeenOnceTheBoundHasPassedAndNotBefore) {
  KORVEL_REQUIRE_ERP_DB();
  insert_scoped_customers();
  TestClock t;
  AppDeps deps = deps_with(std::make_shared<CustomerListCache>(30s, t.clock()));
  // deps is captured by reference, so the cache put into it further down is used by later calls.
  auto names = [&] {
    auto r = customer_list(deps, kTwoMarkets);
    EXPECT_EQ(r.effective_status(), 200) << r.body;
    std::vector<std::string> out;
    // Held in a named value because as_array() refers into it; a temporary in the loop header
    // could be destroyed before the loop runs.
    auto list = json::parse(r.body);
    for (const auto& e : list.as_array()) out.emplace_back(e.at("Cari_Ad").as_string());
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(), (Names{"", "TEST A"}));

  // Written straight to the database, so the cache learns nothing of it and can only show it after
  // a new read.
  exec_pg("UPDATE cdCurrAccDesc SET CurrAccDescription = 'TEST A YENİ' WHERE CurrAccCode = 'QTA0001'");
  *t.now += 29s;
  EXPECT_EQ(names(), (Names{"", "TEST A"}));
  *t.now += 1s;
  // 29 s plus 1 s is exactly the bound, and a list of that age is already read again.
  EXPECT_EQ(names(), (Names{"", "TEST A YENİ"}));

  // A bound of 0 keeps nothing: the next change is seen at once.
  deps.customer_lists = std::make_shared<CustomerListCache>(0s, t.clock());
  EXPECT_EQ(names(), (Names{"", "TEST A YENİ"}));
  exec_pg("UPDATE cdCurrAccDesc SET CurrAccDescription = 'TEST A SON' WHERE CurrAccCode = 'QTA0001'");
  EXPECT_EQ(names(), (Names{"", "TEST A SON"}));
  // The rows outlive the test in the database, so the original name is put back.
  insert_scoped_customers();
}

TEST(CustomerLists, AFailedReadAnswersAsAFailedReadAndKeepsNothing) {
  KORVEL_REQUIRE_ERP_DB();
  insert_scoped_customers();
  TestClock t;
  // The counter and the switch are shared with the reader lambda, which holds its own references
  // and so stays valid for as long as the cache keeps it.
  auto reads = std::make_shared<std::atomic<int>>(0);
  auto failing = std::make_shared<std::atomic<bool>>(false);
  AppDeps deps = deps_with(std::make_shared<CustomerListCache>(
      30s, t.clock(), [reads, failing](db::ErpDb& erp, const authz::CallerMarkets& markets) {
        ++*reads;
        if (*failing) throw db::DbError("cari listesi okunamadı");
        return GetCustomerList(erp, markets);
      }));
  auto first = customer_list(deps, kTwoMarkets);
  EXPECT_EQ(first.effective_status(), 200);

  *t.now += 30s;
  *failing = true;
  for (int i = 0; i < 2; ++i) {  // read again each time: neither the old list nor the failure is kept
    // A new capture in each round makes the second failure log its own line instead of passing on
    // the first one's.
    testing::CaptureLog log;
    auto failed = customer_list(deps, kTwoMarkets);
    EXPECT_EQ(failed.effective_status(), 500);
    // The caller gets a general text; the message of the DbError goes to the log only.
    EXPECT_EQ(failed.body, "Veritabanı hatası\n");
    EXPECT_TRUE(log.has_err("❌ Customer list error: cari listesi okunamadı"));
  }
  *failing = false;
  auto r = customer_list(deps, kTwoMarkets);
  EXPECT_EQ(r.effective_status(), 200);
  EXPECT_EQ(r.body, first.body);
  // One read fills the cache, two fail after it has expired, and one succeeds again: 4. A kept
  // failure or a reused old list would make it fewer.
  EXPECT_EQ(reads->load(), 4);
}

TEST(CustomerLists, RefuseCallersWithoutClaims) {
  KORVEL_REQUIRE_ERP_DB();
  for (auto* handler : {GetAccountsHandler, GetCustomerListHandler}) {
    // The request has no claims at all. Its target can serve both handlers because the handler is
    // called directly and not chosen by path.
    auto req = http::make_request("GET", "/api/accounts");
    http::Response res;
    testing::handle(handler, testing::deps(), req, res);
    EXPECT_EQ(res.effective_status(), 401);
    EXPECT_EQ(res.body, "unauthorized\n");
  }
}

}  // namespace
}  // namespace korvel::finance
