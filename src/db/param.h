#pragma once
// A statement parameter, the same for both databases: a kind and the value
// in its canonical text form. A name is set only for the few T-SQL
// statements that use named variables (@Name) instead of @p1, @p2, ...
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::db {

struct Param {
  enum class Kind { Null, Text, Int, Float, Bool, Time };
  Kind kind = Kind::Null;
  std::string text;  // canonical text; empty for Null
  std::string name;  // T-SQL variable name without '@', or empty

  static Param null() { return {}; }
  static Param str(std::string_view s) { return {Kind::Text, std::string(s), {}}; }
  static Param i64(int64_t v) { return {Kind::Int, std::to_string(v), {}}; }
  static Param f64(double v);
  static Param boolean(bool v) { return {Kind::Bool, v ? "true" : "false", {}}; }
  // A timestamp without zone, "YYYY-MM-DD HH:MM:SS[.ffffff]".
  static Param time(std::string_view ts) { return {Kind::Time, std::string(ts), {}}; }
  // PostgreSQL array literals for text[] and bigint[] parameters.
  static Param text_array(const std::vector<std::string>& values);
  static Param int_array(const std::vector<int64_t>& values);

  Param named(std::string n) && {
    name = std::move(n);
    return std::move(*this);
  }
  bool is_null() const { return kind == Kind::Null; }
};

using Params = std::vector<Param>;

// Values of one list from a request that become parameters of one statement,
// at most. SQL Server takes 2100 parameters a statement; 500 leaves room for
// the statement's own and for the largest real request many times over, and
// a request beyond it is refused before any database work.
inline constexpr size_t kMaxListParameters = 500;

}  // namespace korvel::db
