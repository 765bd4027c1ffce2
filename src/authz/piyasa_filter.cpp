#include "authz/piyasa_filter.h"

#include "base/utf8.h"

namespace korvel::authz {
namespace {

// Upper case first, then surrounding white space removed.
std::string normalise_code(std::string_view code) {
  std::u32string cps = text::decode_utf8(code);
  for (auto& cp : cps) cp = text::to_upper(cp);
  size_t b = 0, e = cps.size();
  while (b < e && text::is_space(cps[b])) ++b;
  while (e > b && text::is_space(cps[e - 1])) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) text::append_utf8(out, cps[i]);
  return out;
}

// An SQL string literal: the only way out of one is a single quote, and
// every single quote inside is doubled.
void append_literal(std::string& out, std::string_view code) {
  out.push_back('\'');
  for (char c : code) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
}

std::string in_list(std::string_view column, const std::vector<std::string>& codes) {
  std::string out(column);
  out += " IN (";
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i) out.push_back(',');
    append_literal(out, codes[i]);
  }
  out.push_back(')');
  return out;
}

}  // namespace

std::string BuildINClause(std::string_view column, const std::vector<std::string>& codes) {
  std::vector<std::string> normalised;
  for (const auto& code : codes) {
    std::string n = normalise_code(code);
    if (!n.empty()) normalised.push_back(std::move(n));
  }
  if (normalised.empty()) return "1=0";
  return in_list(column, normalised);
}

std::string BuildMSSQLPiyasaFilter(const CallerMarkets& markets, std::string_view column) {
  if (markets.is_admin) return "1=1";
  if (markets.codes.empty()) return "1=0";
  return in_list(column, markets.codes);
}

}  // namespace korvel::authz
