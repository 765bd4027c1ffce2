#pragma once
// The value rules shared by order creation and update: the ERP audit user,
// the VAT code rule and how each request field is bound as a parameter
// (a default instead of NULL for most columns, NULL for dates and
// identifiers that are absent or malformed).
#include "db/nullable.h"
#include "db/param.h"
#include "users/mk_user.h"

#include <optional>
#include <string>

namespace korvel::orders {

// The name stamped into every audit column of an order write:
// "V3-" + ERP user name (upper case) + ERP user group (divided by 100 when a
// multiple of 100), e.g. V3-AYSE3; see the definition for the fallbacks.
std::string buildV3AuditUser(const std::optional<users::User>& user);

// Absent or "0" give an empty code; otherwise the trimmed code.
std::string normalizeVatCode(const db::NullString& code);

// The text unchanged when present and not blank, else def (never NULL).
db::Param nullableString(const db::NullString& v, const std::string& def = "");
// A date "YYYY-MM-DD" (the untrimmed text must match exactly), else NULL.
db::Param nullableDateString(const db::NullString& v);
// The identifier text unchanged when present, else NULL.
db::Param nullableUUID(const db::NullUUID& v);
// A valid UUID text in its canonical lower-case form, else NULL.
db::Param nullableUUID(const db::NullString& v);

// The request's text unchanged when present and not blank, else NULL.
db::Param TextOrNull(const db::NullString& v);
// Whole numbers and numbers: the value when present, else def.
db::Param WholeOr(const db::NullInt16& v, int64_t def);
db::Param WholeOr(const db::NullInt32& v, int64_t def);
db::Param NumberOr(const db::NullFloat64& v, double def = 0);
// Flags: the value when present, else def.
db::Param FlagOr(const db::NullBool& v, bool def);
// A time when present and not the zero time (0001-01-01 00:00:00), else now.
db::Param TimeOrNow(const db::NullTime& v, const std::string& now);
db::Param TimeOrNow(const db::CustomTime& v, const std::string& now);

// The canonical lower-case form of a UUID text (36 characters with hyphens,
// 32 hex digits, in braces or after "urn:uuid:"); nullopt when it is none.
std::optional<std::string> ParseUUID(std::string_view text);
// A new random (version 4) UUID in lower-case text.
std::string NewUUID();

// The local time "YYYY-MM-DD HH:MM:SS": the "now" of one order write.
std::string LocalNow();

}  // namespace korvel::orders
