#pragma once
// The date and time fields of an order request (create, update, validate)
// read in every form the order read itself answers, so that an order read,
// changed and sent back keeps its dates: "2026-12-15T00:00:00Z" for a date,
// "0001-01-01T11:51:00Z" for the order time, besides the forms each field
// always took. (Line timestamps such as DeliveryDate come back from the read
// in their one specified form and keep their own strict reader.) Each field is rewritten in place into the form its column
// rule binds; a field that is present, not empty and readable in no form
// refuses the request instead of being stored as NULL or failing in the
// database.
#include "base/errors.h"

#include <boost/json/object.hpp>

#include <string>
#include <string_view>

namespace korvel::orders {

// The field (e.g. "OrderDate", "lines[2].DeliveryDate") and its text.
struct UnreadableDate : InvalidInput {
  UnreadableDate(std::string_view field, std::string_view text);
};

// The header object of a request; throws UnreadableDate.
void ReadableHeaderDates(boost::json::object& header);
// One line object, index its position in "lines"; throws UnreadableDate.
void ReadableLineDates(boost::json::object& line, size_t index);

}  // namespace korvel::orders
