#pragma once
// The key of an order line by its variant (item, colour, size and second
// colour): how creation and update recognise two lines as the same line.
// Upper-casing is the language-neutral Unicode mapping; trimming removes
// surrounding white space.
#include "orders/order_records.h"

#include <string>
#include <string_view>

namespace korvel::orders {

// The text trimmed and upper-cased.
std::string normalizeComboKey(std::string_view key);

// ItemCode, ColorCode, ItemDim1Code and ItemDim2Code, each trimmed (empty
// when absent), joined with "||" and normalised. Four empty parts give the
// six bars alone, never an empty key.
std::string makeComboKey(const OrderDetail& line);

// The four texts trimmed, joined and normalised the same way; an empty key
// when all four are empty after trimming (a stored line without codes).
std::string makeComboKeyParts(std::string_view item, std::string_view color, std::string_view dim1,
                              std::string_view dim2);

// Absent: empty; present: trimmed and upper-cased.
std::string normalizeKeyPart(const NullString& part);

// The key of a request line: its ComboKey normalised when that is not
// empty, else makeComboKey of the line.
std::string LineKey(const OrderDetail& line);

// The four parts the variant checks compare: normalised, and a part that is
// exactly "_" or "-" counts as empty.
struct VariantParts {
  std::string item, color, dim1, dim2;
};
VariantParts NormalizeVariantParts(const OrderDetail& line);

// Trimmed text of a nullable field ("" when absent).
std::string Trimmed(const NullString& s);

}  // namespace korvel::orders
