/*
 * Builds the parameter texts that need more than a plain conversion: floats through the JSON
 * number writer, arrays as PostgreSQL literals.
 */
#include "db/param.h"

#include "base/json_writer.h"

namespace korvel::db {

Param Param::f64(double v) {
  std::string s;
  json::append_number(s, v);
  return {Kind::Float, s, {}};
}

Param Param::text_array(const std::vector<std::string>& values) {
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back('"');
    for (char c : values[i]) {
      // Inside quotes only these two need a backslash; commas, braces and the word NULL stay
      // literal.
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
  }
  out.push_back('}');
  return {Kind::Text, out, {}};
}

Param Param::int_array(const std::vector<int64_t>& values) {
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out.push_back(',');
    out += std::to_string(values[i]);
  }
  out.push_back('}');
  return {Kind::Text, out, {}};
}

}  // namespace korvel::db
