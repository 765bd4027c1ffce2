// Keyset pages of GET /api/orders/list: limit and cursor, the next cursor
// in X-Next-Cursor.
#include "orders/order_list.h"
#include "orders/order_list_handlers.h"

#include "auth/token.h"
#include "base/json_reader.h"
#include "orders/order_list_fixture.h"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

namespace korvel::orders {
namespace {

namespace bj = boost::json;
using testing::kUserWithMarket;
using testing::request_as;

struct Reply {
  int status;
  std::string body, next_cursor;
  bool has_next_cursor;
};

Reply get(const std::string& role, int64_t id, const std::string& target, const AppDeps& deps) {
  http::Response res;
  auto req = request_as(role, id, "GET", target);
  testing::handle(OrderListRoute, deps, req, res);
  return {res.effective_status(), res.body, res.headers.get("X-Next-Cursor"), res.headers.has("X-Next-Cursor")};
}

std::string encoded(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += fmt::format("%{:02X}", c);
  return out;
}

std::string join(const std::string& path, const std::string& query) {
  return query.empty() ? path : path + "?" + query;
}

// The elements of a JSON array answer as text, cut from the body itself
// (not re-serialised), so that pages can be compared byte for byte.
std::vector<std::string> element_texts(const std::string& body) {
  std::vector<std::string> out;
  EXPECT_TRUE(body.starts_with("[") && body.ends_with("]\n")) << body.substr(0, 80);
  std::string inner = body.substr(1, body.size() - 3);
  auto list = json::parse(body).as_array();
  size_t pos = 0;
  for (const auto& v : list) {
    // Each element is an object; its text ends at the brace that balances it.
    int depth = 0;
    bool in_string = false;
    size_t start = pos;
    for (; pos < inner.size(); ++pos) {
      char c = inner[pos];
      if (in_string) {
        if (c == '\\') ++pos;
        else if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        ++pos;
        break;
      }
    }
    out.push_back(inner.substr(start, pos - start));
    EXPECT_EQ(json::parse(out.back()), v);
    if (pos < inner.size() && inner[pos] == ',') ++pos;
  }
  return out;
}

struct Walk {
  std::vector<std::string> rows;      // every page's rows in order
  std::vector<size_t> page_sizes;
};

// Follows X-Next-Cursor from the first page to the last.
Walk walk(const std::string& role, int64_t id, const std::string& query, int limit, const AppDeps& deps) {
  Walk w;
  std::string cursor;
  for (int guard = 0; guard < 1000; ++guard) {
    std::string q = (query.empty() ? "" : query + "&") + "limit=" + std::to_string(limit);
    if (!cursor.empty()) q += "&cursor=" + cursor;
    auto r = get(role, id, join("/api/orders/list", q), deps);
    EXPECT_EQ(r.status, 200) << q << r.body;
    if (r.status != 200) return w;
    auto rows = element_texts(r.body);
    w.page_sizes.push_back(rows.size());
    w.rows.insert(w.rows.end(), rows.begin(), rows.end());
    if (!r.has_next_cursor) return w;
    EXPECT_FALSE(r.next_cursor.empty());
    cursor = r.next_cursor;
  }
  ADD_FAILURE() << "no last page";
  return w;
}

std::string number_of(const std::string& row) { return std::string(json::parse(row).as_object().at("OrderNumber").as_string()); }

// The fixture with ties on the creation time (QO-2, QO-3, QO-5 share one,
// as do QO-7 and QX-1) and two orders without one (QO-1, QO-6), inside a
// transaction that is rolled back.
std::shared_ptr<testing::RolledBackErp> erp_with_ties() {
  auto erp = std::make_shared<testing::RolledBackErp>();
  erp->exec("UPDATE trOrderHeader SET CreatedDate = TIMESTAMP '2026-12-01 10:00:00.123456'"
            " WHERE OrderNumber IN ('QO-2', 'QO-3', 'QO-5')");
  erp->exec("UPDATE trOrderHeader SET CreatedDate = TIMESTAMP '2026-11-30 09:00:00'"
            " WHERE OrderNumber IN ('QO-7', 'QX-1')");
  erp->exec("UPDATE trOrderHeader SET CreatedDate = NULL WHERE OrderNumber IN ('QO-1', 'QO-6')");
  return erp;
}

TEST(OrderListPaging, PagesJoinedAreTheWholeListInOrder) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto erp = erp_with_ties();
  AppDeps deps{testing::app_db(), erp, nullptr};

  struct Case {
    const char* what;
    std::string role;
    int64_t id;
    std::string query;  // besides limit and cursor
  } cases[] = {
      {"administrator, every order", "admin", 1, ""},
      {"market QOL", "sales", kUserWithMarket, ""},
      {"search on the account name", "admin", 1, "search=" + encoded("igne")},
      {"search with blanks and capitals", "admin", 1, "search=" + encoded("  QO- ")},
      {"search that finds nothing", "admin", 1, "search=nothing-like-this"},
  };
  for (const auto& c : cases) {
    auto whole = get(c.role, c.id, join("/api/orders/list", c.query), deps);
    ASSERT_EQ(whole.status, 200) << c.what << whole.body;
    EXPECT_FALSE(whole.has_next_cursor) << c.what;  // without limit: no paging, no header
    auto all = element_texts(whole.body);
    for (int limit : {1, 2, 3, 5, 50, 1000}) {
      auto w = walk(c.role, c.id, c.query, limit, deps);
      // Byte for byte the rows of the whole list, in its order: no row twice, none missing.
      EXPECT_EQ(w.rows, all) << c.what << ", limit " << limit;
      // Every page but the last is full; the last is not empty unless the list is.
      for (size_t i = 0; i + 1 < w.page_sizes.size(); ++i) EXPECT_EQ(w.page_sizes[i], size_t(limit)) << c.what;
      size_t expected_pages = all.empty() ? 1 : (all.size() + limit - 1) / limit;
      EXPECT_EQ(w.page_sizes.size(), expected_pages) << c.what << ", limit " << limit;
    }
  }
}

TEST(OrderListPaging, TiesAreBrokenByTheHeaderIdentifier) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto erp = erp_with_ties();
  AppDeps deps{testing::app_db(), erp, nullptr};
  // Market QOL sees only the fixture's QOL orders. Orders without a creation
  // time come first on the stand-in (PostgreSQL's descending order), then
  // newest first, each tie by identifier: QO-2 < QO-3 < QO-5.
  const std::vector<std::string> expected = {"QO-1", "QO-6", "QO-2", "QO-3", "QO-5", "QO-7"};
  auto numbers_of = [](const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(number_of(row));
    return out;
  };
  auto whole = get("sales", kUserWithMarket, "/api/orders/list", deps);
  EXPECT_EQ(numbers_of(element_texts(whole.body)), expected);
  EXPECT_EQ(numbers_of(walk("sales", kUserWithMarket, "", 2, deps).rows), expected);
  // A page that ends inside a tie goes on with the rest of it.
  auto first = get("sales", kUserWithMarket, "/api/orders/list?limit=3", deps);
  ASSERT_TRUE(first.has_next_cursor);
  auto key = DecodeOrderListCursor(first.next_cursor);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->created, "2026-12-01T10:00:00.123456");
  EXPECT_EQ(key->header_id, "7E570000-0000-4000-8000-000000000002");  // QO-2
  auto second = get("sales", kUserWithMarket, "/api/orders/list?limit=3&cursor=" + first.next_cursor, deps);
  std::vector<std::string> numbers;
  for (const auto& row : element_texts(second.body)) numbers.push_back(number_of(row));
  EXPECT_EQ(numbers, (std::vector<std::string>{"QO-3", "QO-5", "QO-7"}));
  EXPECT_FALSE(second.has_next_cursor);  // exactly the last three: no empty page follows
}

TEST(OrderListPaging, LimitAndCursorAreChecked) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  const std::string limit_text = "limit 1 ile 1000 arasında bir tam sayı olmalıdır\n";
  const std::string cursor_text = "Geçersiz cursor: önceki sayfanın X-Next-Cursor değeri olduğu gibi gönderilmelidir\n";
  auto cursor = [](const std::string& key) { return auth::base64url_encode(key); };
  const std::string id = "7E570000-0000-4000-8000-000000000002";
  struct Case {
    std::string query;
    int status;
    std::string body;  // for 400
  } cases[] = {
      {"limit=0", 400, limit_text},
      {"limit=1001", 400, limit_text},
      {"limit=-5", 400, limit_text},
      {"limit=", 400, limit_text},
      {"limit=ten", 400, limit_text},
      {"limit=2.5", 400, limit_text},
      {"limit=99999999999999999999", 400, limit_text},
      {"cursor=" + cursor("2026-12-01T10:00:00|" + id), 400, "cursor parametresi limit ile birlikte gönderilmelidir\n"},
      {"limit=5&cursor=", 400, cursor_text},
      {"limit=5&cursor=%21%21%21", 400, cursor_text},                              // not base64url
      {"limit=5&cursor=" + cursor("2026-12-01T10:00:00") , 400, cursor_text},       // no identifier
      {"limit=5&cursor=" + cursor("2026-12-01T10:00:00|not-an-id"), 400, cursor_text},
      {"limit=5&cursor=" + cursor("2026-02-30T10:00:00|" + id), 400, cursor_text},  // no such day
      {"limit=5&cursor=" + cursor("2026-12-01T24:00:00|" + id), 400, cursor_text},
      {"limit=5&cursor=" + cursor("2026-12-01 10:00:00|" + id), 400, cursor_text},
      {"limit=5&cursor=" + cursor("2026-12-01T10:00:00.12345678|" + id), 400, cursor_text},
      {"limit=5&cursor=" + cursor("2026-12-01T10:00:00|" + id + "'--"), 400, cursor_text},
      {"limit=1", 200, ""},
      {"limit=1000", 200, ""},
      {"limit=5&cursor=" + cursor("2026-12-01T10:00:00|" + id), 200, ""},         // any position will do
      {"limit=5&cursor=" + cursor("2026-12-01T10:00:00.003|" + id), 200, ""},     // SQL Server's milliseconds
      {"limit=5&cursor=" + cursor("|" + id), 200, ""},                            // a row without a creation time
  };
  for (const auto& c : cases) {
    auto r = get("admin", 1, "/api/orders/list?" + c.query, testing::deps());
    EXPECT_EQ(r.status, c.status) << c.query << " " << r.body;
    if (c.status == 400) EXPECT_EQ(r.body, c.body) << c.query;
  }
}

TEST(OrderListPaging, CursorRoundTrip) {
  struct Case {
    OrderListKey key;
  } cases[] = {
      {{"2026-12-01T10:00:00.123456", "7E570000-0000-4000-8000-000000000002"}},
      {{"2026-12-01T10:00:00", "3f6c2a10-5b7e-4c1d-9a2e-000000000901"}},
      {{"2026-12-01T10:00:00.1234567", "3F6C2A10-5B7E-4C1D-9A2E-000000000901"}},
      {{"", "7E570000-0000-4000-8000-000000000002"}},
  };
  for (const auto& c : cases) {
    auto text = EncodeOrderListCursor(c.key);
    // base64url without padding: safe in a query string as it is.
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos) << text;
    auto back = DecodeOrderListCursor(text);
    ASSERT_TRUE(back) << c.key.created;
    EXPECT_EQ(back->created, c.key.created);
    EXPECT_EQ(back->header_id, c.key.header_id);
  }
}

}  // namespace
}  // namespace korvel::orders
