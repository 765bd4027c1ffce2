#pragma once
// The go-live check of the ERP statements (`korvel-server check-erp`): every
// statement pair of sql/erp is compiled and described by the ERP the
// settings name, without running it and without writing anything, and the
// result columns of each read are compared with what its reader declares.
//   SQL Server: reads through sp_describe_first_result_set, writes compiled
//               under SET NOEXEC ON, with the service's own parameter
//               declarations.
//   PostgreSQL: the stand-in's twin prepared (PREPARE) and described.
#include "base/settings.h"
#include "db/erp.h"
#include "db/erp_columns.h"
#include "db/pg.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvel::db {

// One way the service sends a statement: its placeholders filled and its
// optional clauses kept or left out.
struct ErpCheckCase {
  std::string label;  // for example "empty lists, all clauses"
  ErpStatement stmt;
  Params params;
};

// The parameters a statement file lists on its "-- params:" line, as text
// parameters ($n=@pN unnamed, $n=@Name named Name).
Params listed_params(const ErpStatement& stmt);

// The cases of a statement: every {{PLACEHOLDER}} filled once in its empty
// form (no market, no account scope, no transaction kind, one order number)
// with every optional clause kept, and once in its two-value form (two
// markets, the account scope subquery, two kinds, two order numbers) with
// every optional clause left out. The forms follow each file's placeholder
// note, which states what the service splices there. bound: the parameters
// as the service binds them (their kinds), else the listed ones. Throws
// DbError for a placeholder the check does not know.
std::vector<ErpCheckCase> erp_check_cases(const ErpStatement& stmt, const Params& bound);

// True for INSERT, UPDATE, DELETE and MERGE statements (after comments).
bool is_erp_write(std::string_view tsql);

// The request that describes a read on SQL Server without running it.
std::string describe_first_result_set_call(const std::string& tsql, const Params& params);
// The batch that compiles a write on SQL Server without running it.
std::string noexec_compile_batch(const std::string& tsql, const Params& params);

class ErpDescriber {
 public:
  virtual ~ErpDescriber() = default;
  // The result columns of a read; a write is only compiled (no columns).
  // Throws DbError with the database's reason.
  virtual std::vector<DescribedColumn> describe(const ErpCheckCase& c, bool write) = 0;
  // What the statement names that the ERP's own catalogue lacks. SQL Server
  // resolves a missing table of a write only when it runs, so the check
  // asks its catalogue views; the stand-in's PREPARE resolves everything.
  virtual std::vector<std::string> missing_objects(const ErpStatement& stmt) { return {}; }
};

// The stand-in's describer: each twin prepared unnamed on one session and
// described.
class PgErpDescriber : public ErpDescriber {
 public:
  explicit PgErpDescriber(const std::string& url) : conn_(url) {}
  std::vector<DescribedColumn> describe(const ErpCheckCase& c, bool write) override;
  // The session, for a caller that changes the schema inside a transaction.
  PgConnection& connection() { return conn_; }

 private:
  PgConnection conn_;
};

// The describer for MSSQL_CONN: sqlserver:// or postgresql://. Throws DbError.
std::unique_ptr<ErpDescriber> open_erp_describer(const std::string& url, const Settings& settings);

struct ErpCheckResult {
  std::string statement;
  bool ok = true;
  bool columns_compared = false;  // false: no declared reader (compiled only)
  std::string reason;
};

// Checks every statement pair compiled into the service. readers: the
// declared columns per statement; bound: the parameters as the service
// binds them, per statement, where they are not all text.
std::vector<ErpCheckResult> check_erp_statements(ErpDescriber& erp, const std::vector<ErpReader>& readers,
                                                 const std::map<std::string, Params, std::less<>>& bound);

// One line per statement (✔ / ✘ with the reason) and "N passed, M failed".
std::string erp_check_text(const std::vector<ErpCheckResult>& results);
// The same as one JSON object: {"statements":[...],"passed":N,"failed":M}.
std::string erp_check_json(const std::vector<ErpCheckResult>& results);

}  // namespace korvel::db
