/*
 * Reads every product's groups from the ERP into a map and shares one immutable copy of it between
 * threads until it expires. ReadProductGroups builds the map under normalised keys, so a lookup
 * must pass its code through ProductGroupKey first. ProductGroupCache::Get either returns the held
 * copy, waits for a read in progress or does the read itself. The mutex guards the held copy, its
 * row count, its expiry and the pending future, and is released during the slow read.
 */
#include "catalog/product_groups.h"

#include "base/metrics.h"
#include "base/utf8.h"
#include "sql/statements.h"

#include <algorithm>
#include <tuple>

namespace korvel::catalog {
namespace {

constexpr std::string_view kReloads = "korvel_product_group_cache_reloads_total";
constexpr std::string_view kReloadsHelp =
    "Reads of every product's groups for the order lines, by result (ok or failed).";

// NULL before any text, as SQL Server sorts ascending.
auto sort_key(const db::NullString& v) { return std::make_tuple(v.valid, std::string_view(v.value)); }

// Compares the five groups in turn, so a later one matters only when all earlier ones are equal.
bool before(const ProductGroups& a, const ProductGroups& b) {
  return std::make_tuple(sort_key(a.first), sort_key(a.main), sort_key(a.sub), sort_key(a.fit1), sort_key(a.fit2)) <
         std::make_tuple(sort_key(b.first), sort_key(b.main), sort_key(b.sub), sort_key(b.fit1), sort_key(b.fit2));
}

}  // namespace

std::string ProductGroupKey(std::string_view code) {
  // Tabs and other white space are kept, since only the blank is searched for. For example "  ab1
  // " gives "AB1", and a code of blanks alone gives an empty key.
  size_t begin = code.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  size_t end = code.find_last_not_of(' ');
  return text::to_upper(code.substr(begin, end - begin + 1));
}

ProductGroupIndex ReadProductGroups(db::ErpDb& erp) {
  auto rs = erp.query(db::erp_statement(sql::erp::product_groups), {});
  constexpr const auto& c = kProductGroupColumns;
  ProductGroupIndex out;
  for (const auto& row : rs.rows) {
    db::NullString code;
    db::read_cell(row.cell(db::column_at(c, "ProductCode")), code);
    if (!code.valid) continue;  // a NULL code matches no line
    ProductGroups g;
    db::read_cell(row.cell(db::column_at(c, "ProductAtt42Desc")), g.first);
    db::read_cell(row.cell(db::column_at(c, "ProductAtt01Desc")), g.main);
    db::read_cell(row.cell(db::column_at(c, "ProductAtt02Desc")), g.sub);
    db::read_cell(row.cell(db::column_at(c, "ProductAtt38Desc")), g.fit1);
    db::read_cell(row.cell(db::column_at(c, "ProductAtt39Desc")), g.fit2);
    // Codes that differ only in case or outer blanks land in the same entry, so their rows add up
    // rather than replace each other.
    out[ProductGroupKey(code.value)].push_back(std::move(g));
  }
  for (auto& [key, rows] : out)
    if (rows.size() > 1) std::stable_sort(rows.begin(), rows.end(), before);
  return out;
}

ProductGroupCache::ProductGroupCache(std::chrono::seconds bound, Clock clock, Loader loader)
    : bound_(std::max(bound, std::chrono::seconds{0})), clock_(std::move(clock)), loader_(std::move(loader)) {}

ProductGroupCache::Snapshot ProductGroupCache::Load(db::ErpDb& erp) {
  try {
    auto read = std::make_shared<const ProductGroupIndex>(loader_(erp));
    metrics::inc(kReloads, kReloadsHelp, {{"result", "ok"}});
    return read;
  } catch (...) {
    metrics::inc(kReloads, kReloadsHelp, {{"result", "failed"}});
    throw;
  }
}

std::shared_ptr<const ProductGroupIndex> ProductGroupCache::Get(db::ErpDb& erp) {
  // Returns before the lock and leaves the shared state alone, so Rows stays 0 with this bound.
  if (bound_.count() == 0) return Load(erp);

  std::unique_lock lock(mutex_);
  if (held_ && clock_() < expires_) return held_;
  if (reading_.valid()) {
    // Someone is reading already: wait for that read rather than answer
    // what the bound no longer allows.
    auto pending = reading_;
    // The future was copied under the lock because the reading thread resets reading_ when it
    // ends. Waiting with the lock held would keep that thread from storing its result.
    lock.unlock();
    return pending.get();
  }
  std::promise<Snapshot> promise;
  // Published before the lock is released, so a second caller finds it and does not start another
  // read.
  reading_ = promise.get_future().share();
  lock.unlock();

  // Taken before the read, so the time spent reading counts against the bound: with 60 seconds and
  // a read of 5, the copy serves for 55 more.
  auto began = clock_();
  try {
    Snapshot read = Load(erp);
    size_t rows = 0;
    for (const auto& [key, entries] : *read) rows += entries.size();
    lock.lock();
    held_ = read;
    rows_ = rows;
    expires_ = began + bound_;
    // Cleared in the same locked section that stores the copy, so a newcomer sees either the
    // pending read or its result. Waiters hold their own future and are woken after the unlock.
    reading_ = {};
    lock.unlock();
    promise.set_value(read);
    return read;
  } catch (...) {
    // Nothing is kept: the next reader tries again.
    lock.lock();
    // Without this reset, later callers would keep finding the finished future and get the same
    // failure again. An older held copy may remain, but its expiry still bars it.
    reading_ = {};
    lock.unlock();
    promise.set_exception(std::current_exception());
    throw;
  }
}

size_t ProductGroupCache::Rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

std::shared_ptr<ProductGroupCache> NewProductGroupCache(long bound_seconds) {
  return std::make_shared<ProductGroupCache>(std::chrono::seconds(std::max(bound_seconds, 0L)));
}

}  // namespace korvel::catalog
