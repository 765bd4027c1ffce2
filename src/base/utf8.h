#pragma once
// UTF-8 decoding and encoding, shared by every place that looks at text
// character by character. Malformed input never fails: each byte of an
// invalid sequence becomes U+FFFD.
#include <string>
#include <string_view>

namespace korvel::text {

inline constexpr char32_t kReplacement = 0xFFFD;

std::u32string decode_utf8(std::string_view s);
void append_utf8(std::string& out, char32_t cp);
// s as valid UTF-8: each byte of an invalid sequence becomes U+FFFD (valid
// input comes back unchanged).
std::string valid_utf8(std::string_view s);

std::u16string utf8_to_utf16(std::string_view s);
std::string utf16_to_utf8(std::u16string_view s);

// White space as Unicode defines it (blank, tab, line breaks, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_space(char32_t cp);
// s without surrounding white space (a view into s).
std::string_view trim_space(std::string_view s);

// Upper case by the language-neutral Unicode mapping (i becomes I, not the
// Turkish dotted capital), whatever the process locale.
char32_t to_upper(char32_t cp);
std::string to_upper(std::string_view s);

}  // namespace korvel::text
