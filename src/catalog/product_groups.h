#pragma once
// The product groups an order line shows (first, main and sub group, fit 1
// and fit 2), read from the ERP's product function as a whole and kept for
// a bounded time: one pass over the function per period instead of one per
// order read. Lines find their groups by item code as the database compared
// them: without surrounding blanks and without regard to case.
#include "db/erp.h"
#include "db/erp_columns.h"
#include "db/nullable.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvel::catalog {

// The columns ReadProductGroups reads.
inline constexpr db::ErpColumn kProductGroupColumns[] = {
    {"ProductCode", db::ColumnClass::Text},
    {"ProductAtt42Desc", db::ColumnClass::Text},
    {"ProductAtt01Desc", db::ColumnClass::Text},
    {"ProductAtt02Desc", db::ColumnClass::Text},
    {"ProductAtt38Desc", db::ColumnClass::Text},
    {"ProductAtt39Desc", db::ColumnClass::Text},
};

// One product row's groups; a missing value stays NULL.
struct ProductGroups {
  db::NullString first;  // ProductAtt42Desc: "UrunIlkGrubu" of a line
  db::NullString main;   // ProductAtt01Desc: "UrunAnaGrubu"
  db::NullString sub;    // ProductAtt02Desc: "UrunAltGrubu"
  db::NullString fit1;   // ProductAtt38Desc
  db::NullString fit2;   // ProductAtt39Desc
  friend bool operator==(const ProductGroups&, const ProductGroups&) = default;
};

// The key a product code and an item code meet on: blanks at either end
// dropped (LTRIM/RTRIM drop blanks only), then upper case, as the ERP's
// case-insensitive collation compares them.
std::string ProductGroupKey(std::string_view code);

// Every product row per key. A code the function returns more than once has
// several entries, in a fixed order (by the values, NULL first), and an
// order line shows once per entry, as the join it replaces did.
using ProductGroupIndex = std::unordered_map<std::string, std::vector<ProductGroups>>;

// One pass over the product function. Throws db::DbError when the statement
// fails or a row cannot be read.
ProductGroupIndex ReadProductGroups(db::ErpDb& erp);

// The groups, shared by every request and read again once they are older
// than the bound, counted from the moment their read began. The first
// reader after expiry reads; readers arriving meanwhile wait for that read
// and get its result or its failure; nothing older than the bound is ever
// answered. A failed read keeps nothing. A bound of 0 keeps nothing: every
// caller reads for itself.
class ProductGroupCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Loader = std::function<ProductGroupIndex(db::ErpDb&)>;

  explicit ProductGroupCache(std::chrono::seconds bound, Clock clock = std::chrono::steady_clock::now,
                             Loader loader = ReadProductGroups);

  // Throws what the read throws.
  std::shared_ptr<const ProductGroupIndex> Get(db::ErpDb& erp);

  // Product rows held now (0 before the first read), for the metrics.
  size_t Rows() const;

 private:
  using Snapshot = std::shared_ptr<const ProductGroupIndex>;
  Snapshot Load(db::ErpDb& erp);

  const std::chrono::seconds bound_;
  const Clock clock_;
  const Loader loader_;
  mutable std::mutex mutex_;
  Snapshot held_;
  size_t rows_ = 0;
  std::chrono::steady_clock::time_point expires_{};
  std::shared_future<Snapshot> reading_;  // valid while a read is under way
};

// A cache with the given bound in seconds (negative counts as 0): what
// AppDeps holds.
std::shared_ptr<ProductGroupCache> NewProductGroupCache(long bound_seconds);

}  // namespace korvel::catalog
