#pragma once
// The one JSON writer of the service. It writes what the front-end expects:
// fields in the order the caller writes them, "<", ">" and "&" escaped as
// \u003c, \u003e and \u0026, invalid UTF-8 replaced by U+FFFD, numbers in
// their shortest round-trip form, and a line break after the document.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::json {

class Writer {
 public:
  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);

  Writer& string(std::string_view s);
  Writer& integer(int64_t n);
  Writer& number(double d);  // NaN and infinities are written as null
  Writer& boolean(bool b);
  Writer& null();
  // Inserts an already serialised JSON value unchanged.
  Writer& raw(std::string_view json_text);

  // Lists of strings: nullopt writes null, an empty list writes [].
  Writer& strings(const std::optional<std::vector<std::string>>& list);
  Writer& strings(const std::vector<std::string>& list);

  // A list whose empty form is null rather than []: write_item(*this, item)
  // writes each element.
  template <typename Range, typename WriteItem>
  Writer& list_or_null(const Range& items, WriteItem&& write_item) {
    if (std::empty(items)) return null();
    begin_array();
    for (const auto& item : items) write_item(*this, item);
    return end_array();
  }

  // Room for a document of about this many bytes, so that a large one is
  // not copied over and over as it grows.
  void reserve(size_t bytes) { out_.reserve(bytes); }

  // The document with its trailing line break.
  std::string finish() &&;
  // The document without the line break (for embedding or storing).
  const std::string& text() const { return out_; }
  // Moves the text written so far to the end of out and goes on where it
  // stopped: a document sent while it is written is never held whole.
  void drain_into(std::string& out);

 private:
  void before_value();
  std::string out_;
  std::vector<bool> first_;  // per open container: no element written yet
  bool after_key_ = false;
};

// Appends s as a quoted JSON string with the escaping rules above.
void append_quoted(std::string& out, std::string_view s);
// Appends the shortest form of d that reads back as d, in plain notation
// between 1e-6 and 1e21 and in exponent notation outside (as 1e-7, 1e+21).
void append_number(std::string& out, double d);

}  // namespace korvel::json
