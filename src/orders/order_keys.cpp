/*
 * Builds the text keys by which order lines are compared. Parts are trimmed, joined with "||" and
 * upper-cased, so spacing at the ends and letter case do not separate two lines. The variant
 * checks use the four parts singly instead of a joined key.
 */
#include "orders/order_keys.h"

#include "base/utf8.h"

#include <fmt/format.h>

namespace korvel::orders {
namespace {

std::string trim(std::string_view s) { return std::string(text::trim_space(s)); }

// A part of the variant checks: a lone "_" or "-" is how the front-end
// marks a missing colour or size.
std::string variant_part(const NullString& s) {
  std::string p = normalizeComboKey(normalizeKeyPart(s));
  // Compared after trimming, so " - " counts as empty too.
  return (p == "_" || p == "-") ? std::string() : p;
}

}  // namespace

std::string Trimmed(const NullString& s) { return s.valid ? trim(s.value) : std::string(); }

std::string normalizeComboKey(std::string_view key) { return trim(text::to_upper(key)); }

std::string makeComboKey(const OrderDetail& line) {
  // An empty part keeps its place: " ab1 ", "001", "50" and an absent fourth part give
  // "AB1||001||50||".
  return normalizeComboKey(fmt::format("{}||{}||{}||{}", Trimmed(line.ItemCode), Trimmed(line.ColorCode),
                                       Trimmed(line.ItemDim1Code), Trimmed(line.ItemDim2Code)));
}

std::string makeComboKeyParts(std::string_view item, std::string_view color, std::string_view dim1,
                              std::string_view dim2) {
  std::string i = trim(item), c = trim(color), d1 = trim(dim1), d2 = trim(dim2);
  // Without this test four empty texts would give "||||||", as makeComboKey does.
  if (i.empty() && c.empty() && d1.empty() && d2.empty()) return {};
  return normalizeComboKey(fmt::format("{}||{}||{}||{}", i, c, d1, d2));
}

std::string normalizeKeyPart(const NullString& part) { return part.valid ? normalizeComboKey(part.value) : ""; }

std::string LineKey(const OrderDetail& line) {
  // A ComboKey of blanks only becomes empty here, so the key is then built from the codes.
  std::string key = normalizeComboKey(Trimmed(line.ComboKey));
  return key.empty() ? makeComboKey(line) : key;
}

VariantParts NormalizeVariantParts(const OrderDetail& line) {
  return {variant_part(line.ItemCode), variant_part(line.ColorCode), variant_part(line.ItemDim1Code),
          variant_part(line.ItemDim2Code)};
}

}  // namespace korvel::orders
