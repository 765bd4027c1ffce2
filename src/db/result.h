#pragma once
// Result sets of both databases in one form: every value is read as text
// (or NULL) and converted by column position with the typed accessors.
#include "base/errors.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::db {

struct DbError : DatabaseFailure {
  explicit DbError(const std::string& message, std::string state = {})
      : DatabaseFailure(message), sqlstate(std::move(state)) {}
  std::string sqlstate;  // five-character SQLSTATE when the database gave one
};

// A transaction that could not start, or whose commit failed: nothing of
// it was written. Routes that answer these apart from a failed statement
// catch them by type.
struct TxBeginError : DbError {
  using DbError::DbError;
};
struct TxCommitError : DbError {
  using DbError::DbError;
};

using Cell = std::optional<std::string>;

class Row {
 public:
  explicit Row(std::vector<Cell> cells) : cells_(std::move(cells)) {}
  size_t size() const { return cells_.size(); }
  bool is_null(size_t i) const { return !cell(i).has_value(); }
  const Cell& cell(size_t i) const;

  // Typed readers. NULL gives the zero value; a value that cannot be
  // converted throws DbError (a read error of the row).
  std::string text(size_t i) const;
  int64_t int64(size_t i) const;
  double f64(size_t i) const;
  bool boolean(size_t i) const;

  // Optional readers: nullopt for NULL.
  std::optional<std::string> opt_text(size_t i) const { return cell(i); }
  std::optional<int64_t> opt_int64(size_t i) const;
  std::optional<double> opt_f64(size_t i) const;
  std::optional<bool> opt_bool(size_t i) const;

 private:
  std::vector<Cell> cells_;
};

struct ResultSet {
  std::vector<std::string> columns;
  std::vector<Row> rows;
  int64_t affected = 0;  // rows changed by INSERT, UPDATE, DELETE
  std::string command_tag;  // PostgreSQL only: "COMMIT", "ROLLBACK", "INSERT 0 1", ...

  bool empty() const { return rows.empty(); }
};

// Conversions shared by the readers and by the nullable value types.
int64_t parse_int64(std::string_view text);   // throws DbError
double parse_f64(std::string_view text);      // throws DbError
bool parse_bool(std::string_view text);       // t/true/1 or f/false/0; throws DbError

}  // namespace korvel::db
