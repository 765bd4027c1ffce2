#pragma once
// Reading the colour parameters of the catalogue look-ups.
#include "http/message.h"

#include <string>
#include <string_view>

namespace korvel::catalog {

// The query parameter as sent, or one space when it is missing or empty:
// colour parameters travel that way and the statements trim them back to
// empty.
inline std::string QueryOrSpace(const http::Request& req, std::string_view name) {
  std::string value = req.query(name);
  return value.empty() ? " " : value;
}

}  // namespace korvel::catalog
