/*
 * Builds the header value in two passes over the file name: one makes a quoted ASCII form, the
 * other, run only if a byte of 0x80 or above was seen, appends the percent-encoded form.
 */
#include "http/content_disposition.h"

#include <fmt/format.h>

namespace korvel::http {
namespace {

bool is_attr_char(unsigned char c) {
  // RFC 5987 attr-char: ALPHA / DIGIT / "!#$&+-.^_`|~"
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string content_disposition(std::string_view disposition, std::string_view filename) {
  std::string plain;
  bool ascii = true;
  // Bytes are handled one by one as unsigned, so the two-byte UTF-8 "ü" becomes "__" in the plain
  // form and "%C3%BC" in the encoded one.
  for (unsigned char c : filename) {
    if (c >= 0x80) ascii = false;
    bool unsafe = c < 0x20 || c == 0x7F || c == '"' || c == '\\' || c >= 0x80;
    plain.push_back(unsafe ? '_' : static_cast<char>(c));
  }
  std::string value = fmt::format("{}; filename=\"{}\"", disposition, plain);
  if (!ascii) {
    value += "; filename*=UTF-8''";
    for (unsigned char c : filename) {
      if (is_attr_char(c)) value.push_back(static_cast<char>(c));
      else value += fmt::format("%{:02X}", c);
    }
  }
  return value;
}

}  // namespace korvel::http
