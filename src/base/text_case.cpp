/*
 * Upper-cases UTF-8 text by decoding it to code points, mapping each one and encoding it again, so
 * malformed bytes come out as U+FFFD.
 */
#include "base/text_case.h"

#include "base/utf8.h"

#include <cwctype>
#include <locale.h>

namespace korvel::text {
namespace {

// The built-in C.UTF-8 locale carries the plain Unicode case mapping.
locale_t unicode_locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
  }();
  return loc;
}

}  // namespace

std::string to_upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  locale_t loc = unicode_locale();
  for (char32_t cp : decode_utf8(s)) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp >= U'a' && cp <= U'z' ? cp - 32 : cp));
      continue;
    }
    // When neither locale name could be opened, loc is null and non-ASCII letters pass through
    // unchanged.
    append_utf8(out, loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc)) : cp);
  }
  return out;
}

}  // namespace korvel::text
