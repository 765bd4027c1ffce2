/*
 * Checks how a user's market codes become SQL conditions, and how they are cached, synced and
 * attached to a request. The two builders are tested on plain strings: BuildINClause normalises
 * the codes it is given, while BuildMSSQLPiyasaFilter takes claims and scope from a request
 * context and keeps the codes as stored. The handler test runs with empty deps and needs no
 * database. The cache test needs the application database and depends on its order: read, insert,
 * read again, sync, then attach the scope to a request.
 */
#include "authz/piyasa_scope.h"
#include "authz/piyasa_sync_handler.h"

#include "auth/claims.h"
#include "db/pg.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::authz {
namespace {

// The role is kept exactly as given, so a case can pass padding and mixed case such as " Admin "
// and leave the normalising to the code under test.
std::shared_ptr<const auth::Claims> claims_with_role(std::string role, int64_t id = 42) {
  auto c = std::make_shared<auth::Claims>();
  c->ID = id;
  c->RoleCode = std::move(role);
  return c;
}

// Codes are trimmed, upper-cased and quoted, and blank ones drop out. When none remain the clause
// is 1=0, which matches no row, instead of an empty IN list, which is not valid SQL. Duplicates
// stay: " ist" and "ist" give 'IST' twice.
TEST(BuildINClause, NormalisesAndQuotesCodes) {
  struct Case {
    std::vector<std::string> codes;
    std::string want;
  } cases[] = {
      {{" ist", "ank"}, "UPPER(f2.CustomerAtt01) IN ('IST','ANK')"},
      {{" ist", "ist"}, "UPPER(f2.CustomerAtt01) IN ('IST','IST')"},
      {{"", "  ", "\t\n"}, "1=0"},
      {{}, "1=0"},
      // Language-neutral: i becomes I, not the Turkish dotted capital.
      {{"izmir", "çorum", "ığdır"}, "UPPER(f2.CustomerAtt01) IN ('IZMIR','ÇORUM','IĞDIR')"},
      {{"o'neil"}, "UPPER(f2.CustomerAtt01) IN ('O''NEIL')"},
      // Hostile codes stay inside their literal.
      {{"x') OR 1=1 --"}, "UPPER(f2.CustomerAtt01) IN ('X'') OR 1=1 --')"},
      {{"'"}, "UPPER(f2.CustomerAtt01) IN ('''')"},
      {{"a'';DROP TABLE t;--"}, "UPPER(f2.CustomerAtt01) IN ('A'''';DROP TABLE T;--')"},
      {{"\\'"}, "UPPER(f2.CustomerAtt01) IN ('\\''')"},
      // An invalid byte cannot hide a quote from the doubling.
      {{std::string("\xc0'") }, "UPPER(f2.CustomerAtt01) IN ('\xEF\xBF\xBD''')"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildINClause("UPPER(f2.CustomerAtt01)", c.codes), c.want);
}

// An admin role gives 1=1 whatever the scope holds. For other callers the scope alone decides, and
// missing claims do not count as admin: with the scope IST the filter still limits rows to IST.
TEST(BuildMSSQLPiyasaFilter, DependsOnCallerAndScope) {
  struct Case {
    std::string name;
    std::shared_ptr<const auth::Claims> claims;
    // nullopt means that no scope was attached, an empty vector that one was attached without
    // codes. Both end in 1=0 for a non-admin, so a forgotten attachment hides rows instead of
    // showing them.
    std::optional<std::vector<std::string>> scope;
    std::string want;
  } cases[] = {
      {"admin ignores scope", claims_with_role(" Admin "), std::vector<std::string>{"IST"}, "1=1"},
      {"admin without scope", claims_with_role("admin"), std::nullopt, "1=1"},
      {"no claims", nullptr, std::vector<std::string>{"IST"}, "f.CustomerAtt01 IN ('IST')"},
      {"no scope attached", claims_with_role("sales"), std::nullopt, "1=0"},
      {"empty scope", claims_with_role("sales"), std::vector<std::string>{}, "1=0"},
      // Codes as stored: no case change, no trimming, empty kept.
      {"codes unchanged", claims_with_role("sales"), std::vector<std::string>{" ist", "", "Ank"},
       "f.CustomerAtt01 IN (' ist','','Ank')"},
      {"quote doubled", claims_with_role("sales"), std::vector<std::string>{"O'NEIL"}, "f.CustomerAtt01 IN ('O''NEIL')"},
      {"injection attempt", claims_with_role("sales"), std::vector<std::string>{"') OR ('1'='1"},
       "f.CustomerAtt01 IN (''') OR (''1''=''1')"},
  };
  for (const auto& c : cases) {
    // A fresh context for each case keeps the claims and scope of the previous one from leaking
    // in.
    http::RequestContext ctx;
    ctx.claims = c.claims;
    ctx.piyasa_codes = c.scope;
    EXPECT_EQ(BuildMSSQLPiyasaFilter(ctx, "f.CustomerAtt01"), c.want) << c.name;
  }
}

// Every literal the builders write must read back as exactly the code: an
// even run of quotes inside, one quote at each end.
TEST(BuildMSSQLPiyasaFilter, HostileCodesReadBackUnchanged) {
  std::vector<std::string> hostile = {"'", "''", "a'b'c", "');DELETE FROM x;--", "\\", "x\\'", "/*", "*/ OR 1=1"};
  http::RequestContext ctx;
  ctx.claims = claims_with_role("sales");
  for (const auto& code : hostile) {
    ctx.piyasa_codes = std::vector<std::string>{code};
    std::string sql = BuildMSSQLPiyasaFilter(ctx, "c");
    ASSERT_TRUE(sql.starts_with("c IN ('") && sql.ends_with("')")) << sql;
    // The opening c IN (' is 7 characters and the closing ') is 2, so taking 9 off the size leaves
    // the text between the outer quotes. For the code ' the statement is c IN ('''') with 11
    // characters, and inner is the 2 quotes in the middle.
    std::string inner = sql.substr(7, sql.size() - 9);
    std::string decoded;
    // Undoes the doubling as an SQL parser would: a quote must be followed by a second one, and
    // the pair yields a single quote, so a''b reads back as a'b. A lone quote would close the
    // literal early and stops the test.
    for (size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\'') {
        ASSERT_LT(i + 1, inner.size()) << sql;
        ASSERT_EQ(inner[i + 1], '\'') << "literal ends early: " << sql;
        ++i;
      }
      decoded.push_back(inner[i]);
    }
    EXPECT_EQ(decoded, code);
  }
}

// The accessor returns an empty list when no scope is attached, so its callers cannot tell that
// from a scope without codes.
TEST(GetPiyasaCodesFromCtx, EmptyWithoutScope) {
  http::RequestContext ctx;
  EXPECT_TRUE(GetPiyasaCodesFromCtx(ctx).empty());
  ctx.piyasa_codes = std::vector<std::string>{"A", "B"};
  EXPECT_EQ(GetPiyasaCodesFromCtx(ctx), (std::vector<std::string>{"A", "B"}));
}

// The id must be a whole decimal number that fits in 64 bits: "12.0" is refused, and so is the
// 20-digit value, since int64_t ends at 9223372036854775807. Without claims the answer is 401 even
// for a valid id.
TEST(AdminSyncUserPiyasaHandler, AnswersAndValidatesId) {
  struct Case {
    bool with_claims;
    std::string id;
    int status;
    // The plain-text error bodies end with a line break, the JSON body does not.
    std::string body;
  } cases[] = {
      {true, "42", 200, R"({"status":"ok"})"},
      {true, "abc", 400, "invalid user id\n"},
      {true, "12.0", 400, "invalid user id\n"},
      {true, "", 400, "invalid user id\n"},
      {true, "99999999999999999999", 400, "invalid user id\n"},
      {false, "42", 401, "unauthorized\n"},
  };
  for (const auto& c : cases) {
    auto req = http::make_request("POST", "/api/admin/users/" + c.id + "/piyasa-sync");
    req.ctx.path_vars = {{"id", c.id}};
    if (c.with_claims) req.ctx.claims = claims_with_role("admin", 1);
    http::Response res;
    // With empty deps there is neither pool nor cache, and the valid id still answers 200.
    testing::handle(AdminSyncUserPiyasaHandler, {}, req, res);
    EXPECT_EQ(res.effective_status(), c.status) << c.id;
    EXPECT_EQ(res.body, c.body) << c.id;
    if (c.status == 200) EXPECT_EQ(res.headers.get("Content-Type"), "application/json");
  }
}

TEST(PiyasaCache, NewMarketInvisibleUntilSync) {
  KORVEL_REQUIRE_APP_DB();
  auto& pool = *testing::app_db();
  AppDeps deps = testing::deps();
  // This refers to the cache held by deps, and the handler below gets the same deps, so its sync
  // acts on the very cache the test reads.
  PiyasaCache& cache = *deps.piyasa_cache;
  const int64_t user = 900771;
  pool.query("DELETE FROM dfusr_piyasa WHERE dfusr_id = $1", {db::Param::i64(user)});

  // An empty list is cached like any other.
  EXPECT_TRUE(cache.Get(pool, user).empty());
  // The insert goes straight to the table, past the cache, so the next Get still returns the empty
  // list read before. IDT0 has is_allowed false and must not appear even after the sync.
  pool.query("INSERT INTO dfusr_piyasa (dfusr_id, piyasa_code, is_allowed) VALUES ($1, 'IDT1', true), ($1, 'IDT0', false)",
             {db::Param::i64(user)});
  EXPECT_TRUE(cache.Get(pool, user).empty());

  auto req = http::make_request("POST", "/api/admin/users/900771/piyasa-sync");
  req.ctx.path_vars = {{"id", std::to_string(user)}};
  // The caller is user 1 while the path names 900771: the sync is for the user in the path.
  req.ctx.claims = claims_with_role("admin", 1);
  http::Response res;
  testing::handle(AdminSyncUserPiyasaHandler, deps, req, res);
  ASSERT_EQ(res.effective_status(), 200);
  EXPECT_EQ(cache.Get(pool, user), std::vector<std::string>{"IDT1"});

  // The route guard's attachment: a sales user gets the codes, an
  // administrator gets none.
  auto sales = http::make_request("GET", "/api/customer-list");
  sales.ctx.claims = claims_with_role("sales", user);
  AttachPiyasaScope(sales, cache, pool);
  EXPECT_EQ(sales.ctx.piyasa_codes, std::vector<std::string>{"IDT1"});
  EXPECT_EQ(BuildMSSQLPiyasaFilter(sales.ctx, "f.CustomerAtt01"), "f.CustomerAtt01 IN ('IDT1')");
  auto admin = http::make_request("GET", "/api/customer-list");
  // Same user id as the sales request, so the missing scope comes from the role and not from a
  // lack of codes.
  admin.ctx.claims = claims_with_role("admin", user);
  AttachPiyasaScope(admin, cache, pool);
  EXPECT_FALSE(admin.ctx.piyasa_codes.has_value());

  pool.query("DELETE FROM dfusr_piyasa WHERE dfusr_id = $1", {db::Param::i64(user)});
}

}  // namespace
}  // namespace korvel::authz
