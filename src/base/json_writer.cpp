/*
 * Builds JSON text by appending to one string. Value methods and key() go through before_value,
 * which decides on the comma from first_, a stack with one flag per open container, and
 * after_key_, set between a key and its value. The caller must close each container it opens and
 * follow each key with one value, since the end methods pop a flag without checking.
 */
#include "base/json_writer.h"

#include <charconv>
#include <cmath>

namespace korvel::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_u(std::string& out, unsigned cp) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 0xF]);
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
size_t utf8_length(std::string_view s, size_t i, unsigned& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned c = b(i);
  size_t len;
  unsigned min;
  if (c < 0x80) { cp = c; return 1; }
  if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
  else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
  else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
  else return 0;
  // A sequence cut off by the end of the text is refused here, before the loop would read past it.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values beyond Unicode: C0 80 decodes to 0, below the
  // minimum of 0x80 for two bytes.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out.push_back('"');
  size_t run = 0;  // start of the bytes that are copied as they are
  auto flush = [&](size_t i) {
    out.append(s.data() + run, i - run);
  };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      unsigned cp = 0;
      size_t len = utf8_length(s, i, cp);
      // U+2028 and U+2029 are legal in JSON, but older JavaScript treats them as line ends inside
      // a string literal, so they are escaped.
      if (len != 0 && cp != 0x2028 && cp != 0x2029) {
        i += len;
        continue;
      }
      flush(i);
      if (len == 0) {
        out += "\\ufffd";
        // Only one byte is skipped, so decoding resumes at the next: E2 82 followed by 'A' gives
        // two replacements and then the A.
        ++i;
      } else {
        append_u(out, cp);
        i += len;
      }
      run = i;
      continue;
    }
    flush(i);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: append_u(out, c);  // other controls and < > &
    }
    run = ++i;
  }
  flush(s.size());
  out.push_back('"');
}

void append_number(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  double a = std::fabs(d);
  // Zero is excluded because it would otherwise pass the "< 1e-6" test and be written with an
  // exponent.
  bool exp = a != 0 && (a < 1e-6 || a >= 1e21);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, exp ? std::chars_format::scientific : std::chars_format::fixed);
  std::string_view text(buf, res.ptr - buf);
  if (exp) {
    // 1e-07 -> 1e-7, as JavaScript writes it.
    auto e = text.find('e');
    std::string mant(text.substr(0, e));
    // to_chars writes a sign after the 'e' in every case, so 1e+21 keeps its plus.
    char sign = text[e + 1];
    std::string_view digits = text.substr(e + 2);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    out += mant;
    out.push_back('e');
    out.push_back(sign);
    out += digits;
    return;
  }
  out += text;
}

// In [1,2] the flag is true for 1 and false for 2, which gets the comma. In an object the key
// takes the comma, and its value returns early through after_key_.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_.push_back(',');
    first_.back() = false;
  }
}

Writer& Writer::begin_object() {
  // Must come before the push, so that the comma is decided by the enclosing container's flag and
  // not the new one's.
  before_value();
  out_.push_back('{');
  first_.push_back(true);
  return *this;
}
Writer& Writer::end_object() {
  out_.push_back('}');
  first_.pop_back();
  return *this;
}
Writer& Writer::begin_array() {
  before_value();
  out_.push_back('[');
  first_.push_back(true);
  return *this;
}
Writer& Writer::end_array() {
  out_.push_back(']');
  first_.pop_back();
  return *this;
}
Writer& Writer::key(std::string_view k) {
  before_value();
  append_quoted(out_, k);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}
Writer& Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
  return *this;
}
Writer& Writer::integer(int64_t n) {
  before_value();
  out_ += std::to_string(n);
  return *this;
}
Writer& Writer::number(double d) {
  before_value();
  append_number(out_, d);
  return *this;
}
Writer& Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}
Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}
Writer& Writer::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
  return *this;
}
Writer& Writer::strings(const std::vector<std::string>& list) {
  begin_array();
  for (const auto& s : list) string(s);
  return end_array();
}
Writer& Writer::strings(const std::optional<std::vector<std::string>>& list) {
  if (!list) return null();
  return strings(*list);
}

// first_ and after_key_ stay as they are, so the next element still gets its comma although the
// text before it is gone.
void Writer::drain_into(std::string& out) {
  out += out_;
  out_.clear();
}

std::string Writer::finish() && {
  out_.push_back('\n');
  return std::move(out_);
}

}  // namespace korvel::json
