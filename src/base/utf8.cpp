/*
 * Converts text between UTF-8, UTF-16 and code points, and trims and upper-cases it by code point.
 * Validity of UTF-8 is decided in decode_utf8, which valid_utf8, utf8_to_utf16, trim_space and the
 * string to_upper go through, so they agree on what is malformed. append_utf8 is the way back and
 * checks nothing, which is why utf16_to_utf8 replaces lone surrogates before calling it.
 */
#include "base/utf8.h"

#include <cwctype>
#include <locale.h>

namespace korvel::text {

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length; a stray continuation byte, or 0xF8 and
    // above, gives 0 and is malformed. For 0xC3 0xA9 the length is 2, and 0x03 shifted left by 6
    // with 0x29 added is U+00E9.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (!ok) {
      out.push_back(kReplacement);
      // Only one byte is skipped, whatever length the lead byte announced, so a good character
      // after a broken sequence survives: 0xE2 0x41 gives U+FFFD and then A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string valid_utf8(std::string_view s) {
  // Most text is plain ASCII: no need to decode it.
  bool ascii = true;
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : decode_utf8(s)) append_utf8(out, cp);
  return out;
}

std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char32_t cp : decode_utf8(s)) {
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten,
      // 0x200, give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;  // a lone surrogate
    }
    append_utf8(out, cp);
  }
  return out;
}

bool is_space(char32_t cp) {
  switch (cp) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

namespace {

// The code point starting at s[i] and its length in bytes (1 for a
// malformed byte, which is never white space).
std::pair<char32_t, size_t> code_point_at(std::string_view s, size_t i) {
  size_t len = 1;
  unsigned char c = static_cast<unsigned char>(s[i]);
  // This length is only what the lead byte promises; the slice must then decode to exactly one
  // code point, or the first byte counts alone as U+FFFD.
  if (c >= 0xC0) len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  if (i + len > s.size()) return {kReplacement, 1};
  auto cps = decode_utf8(s.substr(i, len));
  return cps.size() == 1 ? std::make_pair(cps[0], len) : std::make_pair(kReplacement, size_t{1});
}

}  // namespace

std::string_view trim_space(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    auto [cp, len] = code_point_at(s, b);
    if (!is_space(cp)) break;
    b += len;
  }
  size_t e = s.size();
  while (e > b) {
    size_t start = e - 1;
    while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    auto [cp, len] = code_point_at(s, start);
    // The character found by stepping back must end exactly at e. With a stray 0x80 after a blank,
    // start lands on the blank, whose length of 1 falls short of e, so trimming stops and the
    // stray byte is kept.
    if (start + len != e || !is_space(cp)) break;
    e = start;
  }
  return s.substr(b, e - b);
}

namespace {

// The built-in C.UTF-8 locale gives the plain Unicode mapping.
locale_t unicode_locale() {
  // A function-local static is initialised once, even when first calls coincide, so one locale
  // serves all later calls.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
  }();
  return loc;
}

}  // namespace

char32_t to_upper(char32_t cp) {
  if (cp < 0x80) return (cp >= U'a' && cp <= U'z') ? cp - 32 : cp;
  locale_t loc = unicode_locale();
  // towupper_l returns one code point for one, so a letter whose capital form needs two, such as ß
  // to SS, is not expanded.
  return loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc)) : cp;
}

std::string to_upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : decode_utf8(s)) append_utf8(out, to_upper(cp));
  return out;
}

}  // namespace korvel::text
