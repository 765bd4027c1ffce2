// The SQL Server adapter's own logic behind thin seams over the driver: how
// a column's value is read from SQLGetData in pieces, what each SQL Server
// type's value becomes in the service, the transaction's XACT_STATE() check
// before a commit, the login time-out attributes and the parameter
// declarations of every kind.
#include "db/erp_odbc.h"
#include "db/nullable.h"

#include "base/json_writer.h"

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

namespace korvel::db {
namespace {

// A scripted SQLGetData: each piece is (return code, UTF-16 text or NULL,
// whether the driver knows the total length).
struct Piece {
  short rc;
  std::optional<std::u16string> text;
  bool total_known = true;
  long remaining_bytes = -1;  // the indicator when it differs from the piece's length
};

std::optional<std::string> read(std::deque<Piece> pieces) {
  return read_wide_column([&](char16_t* buffer, long bytes, long* indicator) -> short {
    if (pieces.empty()) return SQL_NO_DATA;
    Piece p = pieces.front();
    pieces.pop_front();
    if (!p.text) {
      *indicator = SQL_NULL_DATA;
      return p.rc;
    }
    size_t chars = std::min(p.text->size(), static_cast<size_t>(bytes) / 2 - 1);
    std::memcpy(buffer, p.text->data(), chars * 2);
    buffer[chars] = 0;
    *indicator = !p.total_known ? SQL_NO_TOTAL : p.remaining_bytes >= 0 ? p.remaining_bytes : static_cast<long>(chars * 2);
    return p.rc;
  });
}

TEST(OdbcColumnRead, PiecesNullsAndNonAscii) {
  const std::u16string full_piece(2047, u'a');  // what fits in one buffer beside the terminator
  struct Case {
    const char* what;
    std::deque<Piece> pieces;
    std::optional<std::string> expected;
  } cases[] = {
      {"one piece", {{SQL_SUCCESS, u"ABC 1234"}}, "ABC 1234"},
      {"empty text", {{SQL_SUCCESS, u""}}, ""},
      {"NULL", {{SQL_SUCCESS, std::nullopt}}, std::nullopt},
      {"Turkish letters and a character outside the BMP", {{SQL_SUCCESS, u"ŞAHİN ığ 👕"}}, "ŞAHİN ığ 👕"},
      {"two pieces, the first longer than the buffer",
       {{SQL_SUCCESS_WITH_INFO, full_piece, true, 6000}, {SQL_SUCCESS, u"bc"}},
       std::string(2047, 'a') + "bc"},
      {"total unknown", {{SQL_SUCCESS_WITH_INFO, full_piece, false}, {SQL_SUCCESS, u"z"}}, std::string(2047, 'a') + "z"},
      {"no data after the last piece", {{SQL_SUCCESS_WITH_INFO, full_piece, true, 4094}}, std::string(2047, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.pieces), c.expected) << c.what;
}

template <typename T>
std::string json_of(const T& v) {
  json::Writer w;
  write_json(w, v);
  return std::move(w).finish();
}

// What the driver gives as text for each SQL Server type, read as the
// service reads it.
TEST(OdbcColumnRead, EverySqlServerTypeBecomesTheServicesValue) {
  Row row({"1", "0", "-5", "9007199254740993", "1.5E+2", "12.3400", "0.1", "2024-05-01 10:30:00.000",
           "2024-05-01", "10:30:00.0000000", "6F9619FF-8B86-D011-B42D-00C04FC964FF", "Şahin", std::nullopt});
  EXPECT_TRUE(row.boolean(0));    // bit
  EXPECT_FALSE(row.boolean(1));   // bit
  EXPECT_EQ(row.int64(2), -5);    // int, smallint
  EXPECT_EQ(row.int64(3), 9007199254740993);  // bigint, beyond a double's integers
  EXPECT_DOUBLE_EQ(row.f64(4), 150);          // float in exponent form
  EXPECT_DOUBLE_EQ(row.f64(5), 12.34);        // money, decimal
  EXPECT_DOUBLE_EQ(row.f64(6), 0.1);          // real
  EXPECT_EQ(row.text(11), "Şahin");           // nvarchar
  EXPECT_FALSE(row.opt_text(12));             // NULL of any type

  NullTime datetime;
  read_cell(row.cell(7), datetime);
  EXPECT_EQ(json_of(datetime), "\"2024-05-01 10:30:00\"\n");
  NullString date_text, time_text;
  read_time_cell_as_text(row.cell(8), date_text);
  read_time_cell_as_text(row.cell(9), time_text);
  EXPECT_TRUE(date_text.valid);
  EXPECT_TRUE(time_text.valid);
  NullUUID id;
  read_cell(row.cell(10), id);
  EXPECT_EQ(json_of(id), "\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"\n");
  NullBool flag;
  read_cell(row.cell(0), flag);
  EXPECT_EQ(json_of(flag), "true\n");
  NullFloat64 missing;
  read_cell(row.cell(12), missing);
  EXPECT_EQ(json_of(missing), "0\n");
}

// A connection that answers XACT_STATE() as scripted and records the calls.
class ScriptedConnection : public OdbcTxConnection {
 public:
  ScriptedConnection(std::vector<std::string>& calls, std::optional<std::string> xact_state, bool end_fails = false)
      : calls_(calls), xact_state_(std::move(xact_state)), end_fails_(end_fails) {}
  ResultSet exec(const std::string& tsql, const Params&) override {
    calls_.push_back("exec " + tsql);
    ResultSet rs;
    if (tsql == "SELECT XACT_STATE()") {
      if (!xact_state_) throw DbError("connection lost");
      rs.rows.emplace_back(std::vector<Cell>{*xact_state_});
    }
    return rs;
  }
  void set_autocommit(bool on) override { calls_.push_back(on ? "autocommit on" : "autocommit off"); }
  void end_transaction(bool commit) override {
    calls_.push_back(commit ? "commit" : "rollback");
    if (end_fails_) throw DbError("the server went away");
  }
  void mark_broken() override { calls_.push_back("broken"); }

 private:
  std::vector<std::string>& calls_;
  std::optional<std::string> xact_state_;
  bool end_fails_;
};

TEST(OdbcTransaction, CommitsOnlyAWholeTransaction) {
  const ErpStatement insert{"x", "INSERT INTO t VALUES (1)", ""};
  struct Case {
    const char* what;
    std::optional<std::string> xact_state;  // nullopt: asking fails
    bool committed;
  } cases[] = {
      {"still whole", "1", true},
      {"ended by the server", "0", false},
      {"doomed", "-1", false},
      {"state unknown", std::nullopt, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> calls;
    auto tx = odbc_transaction(std::make_unique<ScriptedConnection>(calls, c.xact_state));
    tx->query(insert, {});
    if (c.committed) {
      tx->commit();
      EXPECT_EQ(calls, (std::vector<std::string>{"autocommit off", "exec INSERT INTO t VALUES (1)", "exec SELECT XACT_STATE()",
                                                 "commit", "autocommit on"}))
          << c.what;
    } else {
      try {
        tx->commit();
        ADD_FAILURE() << c.what << ": committed";
      } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "transaction was rolled back at commit: an earlier statement failed") << c.what;
      }
      EXPECT_EQ(calls, (std::vector<std::string>{"autocommit off", "exec INSERT INTO t VALUES (1)", "exec SELECT XACT_STATE()",
                                                 "rollback", "autocommit on"}))
          << c.what;
    }
    EXPECT_THROW(tx->query(insert, {}), DbError) << c.what;  // nothing runs after the end
  }
}

TEST(OdbcTransaction, EmptyCommitAndLostConnections) {
  std::vector<std::string> calls;
  odbc_transaction(std::make_unique<ScriptedConnection>(calls, "1"))->commit();
  EXPECT_EQ(calls, (std::vector<std::string>{"autocommit off", "commit", "autocommit on"}));  // nothing to ask

  calls.clear();
  { auto tx = odbc_transaction(std::make_unique<ScriptedConnection>(calls, "1")); }  // left without a commit
  EXPECT_EQ(calls, (std::vector<std::string>{"autocommit off", "rollback", "autocommit on"}));

  calls.clear();
  auto tx = odbc_transaction(std::make_unique<ScriptedConnection>(calls, "1", true));
  EXPECT_THROW(tx->commit(), DbError);
  EXPECT_EQ(calls, (std::vector<std::string>{"autocommit off", "commit", "broken"}));  // never reused
}

TEST(OdbcLogin, TimeOutAttributesComeFromTheSetting) {
  EXPECT_EQ(odbc_connect_attributes(7), (std::vector<std::pair<long, unsigned long>>{
                                            {SQL_ATTR_LOGIN_TIMEOUT, 7}, {SQL_ATTR_CONNECTION_TIMEOUT, 7}}));
  EXPECT_EQ(odbc_connect_attributes(15).front().second, 15u);
}

TEST(OdbcConnectionString, UrlsOfRealInstallations) {
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      // A password with every character that means something in a URL or a
      // connection string, percent-encoded as a URL needs.
      {"sqlserver://svc_korvel:a%3Bb%7Dc%7Bd%3De%20f'%C5%9F%40@erp.varne.local:1433?databaseName=VARNE_V3",
       "Driver={FreeTDS};Server={erp.varne.local};Port=1433;Database={VARNE_V3};UID={svc_korvel};PWD={a;b}}c{d=e f'ş@};"
       "TDS_Version=7.4;ClientCharset=UTF-8;"},
      // A domain user, a port of its own, the option names in another case.
      {"sqlserver://VARNE%5Ckorvel:pw@10.1.2.3:14330?DatabaseName=VARNE_V3&Encrypt=strict",
       "Driver={FreeTDS};Server={10.1.2.3};Port=14330;Database={VARNE_V3};UID={VARNE\\korvel};PWD={pw};"
       "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require;"},
      // A named instance: the port comes from the server's browser service.
      {"sqlserver://u:p@erp/NEBIM?databaseName=VARNE_V3",
       "Driver={FreeTDS};Server={erp};Instance={NEBIM};Database={VARNE_V3};UID={u};PWD={p};"
       "TDS_Version=7.4;ClientCharset=UTF-8;"},
      // Options of other clients are left out rather than passed on.
      {"sqlserver://u:p@erp?databaseName=VARNE_V3&applicationName=korvel&connection+timeout=30",
       "Driver={FreeTDS};Server={erp};Port=1433;Database={VARNE_V3};UID={u};PWD={p};"
       "TDS_Version=7.4;ClientCharset=UTF-8;"},
      // Without a user: the driver's own (integrated) login.
      {"sqlserver://erp:1433", "Driver={FreeTDS};Server={erp};Port=1433;UID={};PWD={};TDS_Version=7.4;ClientCharset=UTF-8;"},
  };
  for (const auto& c : cases) EXPECT_EQ(odbc_connection_string(c.url, "FreeTDS"), c.expected) << c.url;
  EXPECT_EQ(odbc_connection_string("sqlserver://u:p@h", "ODBC Driver 18 for SQL Server").rfind(
                "Driver={ODBC Driver 18 for SQL Server};", 0),
            0u);
}

TEST(SpExecuteSql, EveryParameterKind) {
  struct Case {
    const char* what;
    Param param;
    const char* declared;
  } cases[] = {
      {"text with quotes and non-ASCII", Param::str("O'Brien Şahin"), "@p1 nvarchar(max)"},
      {"integer", Param::i64(-42), "@p1 bigint"},
      {"float", Param::f64(1.25), "@p1 float"},
      {"bit", Param::boolean(false), "@p1 bit"},
      {"datetime2", Param::time("2024-05-01 10:30:00"), "@p1 datetime2"},
      {"NULL", Param::null(), "@p1 nvarchar(max)"},
      {"named", Param::str("x").named("Carikod"), "@Carikod nvarchar(max)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tsql_parameter_declarations({c.param}), c.declared) << c.what;
    std::string name = c.param.name.empty() ? "p1" : c.param.name;
    EXPECT_EQ(sp_executesql_call("SELECT @" + name + " AS x, N'İ''ı' AS y", {c.param}),
              "EXEC sp_executesql N'SELECT @" + name + " AS x, N''İ''''ı'' AS y', N'" + c.declared + "', @" + name +
                  " = ?")
        << c.what;
  }
}

}  // namespace
}  // namespace korvel::db
