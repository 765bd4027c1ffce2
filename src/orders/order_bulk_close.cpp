#include "orders/order_bulk_close.h"

#include "base/errors.h"
#include "base/utf8.h"
#include "orders/order_list.h"
#include "orders/order_step.h"

#include <fmt/format.h>

#include <set>
#include "sql/statements.h"

namespace korvel::orders {
namespace {

// The generated IN list: one placeholder per number, from the second
// parameter on (the first is the user name). Only the count depends on the
// request; the numbers themselves are bound.
db::ErpStatement with_number_list(db::ErpStatement stmt, size_t count) {
  std::string mssql, pg;
  for (size_t i = 0; i < count; ++i) {
    if (i) {
      mssql += ',';
      pg += ',';
    }
    mssql += fmt::format("@p{}", i + 2);
    pg += fmt::format("upper(${})", i + 2);
  }
  return stmt.splice("ORDER_NUMBERS", mssql, pg);
}

}  // namespace

std::vector<std::string> CleanOrderNumbers(const std::vector<std::string>& numbers) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& raw : numbers) {
    std::string n(text::trim_space(raw));
    if (n.empty()) continue;
    if (seen.insert(text::to_upper(n)).second) out.push_back(std::move(n));
  }
  return out;
}

int64_t BulkCloseOrders(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg, authz::PiyasaCache& markets,
                        const std::vector<std::string>& numbers, std::string_view updatedBy) {
  std::string filter = resolvePiyasaWhere(caller, pg, markets);
  std::vector<std::string> clean = CleanOrderNumbers(numbers);
  if (clean.empty()) throw InvalidInput("order_numbers is empty");

  std::string user(text::trim_space(updatedBy));
  db::Params params{db::Param::str(user.empty() ? "SYSTEM" : user)};
  for (const auto& n : clean) params.push_back(db::Param::str(n));
  db::ErpStatement stmt =
      with_number_list(db::erp_statement(sql::erp::order_bulk_close).splice("PIYASA_FILTER", filter), clean.size());

  auto tx = OrderStep("begin tx failed: ", [&] { return erp.begin(); });
  // The transaction rolls itself back when it is left without a commit.
  int64_t affected = OrderStep("bulk close update failed: ", [&] { return tx->query(stmt, params).affected; });
  OrderStep("commit failed: ", [&] { tx->commit(); });
  return affected;
}

}  // namespace korvel::orders
