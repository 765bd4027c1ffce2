// Request bodies: the first JSON value read as an object, then every member
// read with each of the readers handlers use.
#include "base/json_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Treats the bytes as one JSON object and tries each of its members with seven readers. Only
// DecodeError is caught, so another exception escapes and stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace korvel;
  try {
    boost::json::object obj = json::decode_object(text);
    for (const auto& member : obj) {
      std::string_view key = member.key();
      std::string s;
      int64_t i64 = 0;
      int i = 0;
      double d = 0;
      bool b = false;
      std::vector<std::string> strings;
      std::vector<int64_t> numbers;
      // Gives each read its own try, so a member refused by one reader still reaches the rest.
      // With a single try around all seven, the first refusal would skip the others.
      auto attempt = [](auto&& read) {
        try {
          read();
        } catch (const json::DecodeError&) {
        }
      };
      attempt([&] { json::read(obj, key, s); });
      attempt([&] { json::read(obj, key, i64); });
      attempt([&] { json::read(obj, key, i); });
      attempt([&] { json::read(obj, key, d); });
      attempt([&] { json::read(obj, key, b); });
      attempt([&] { json::read(obj, key, strings); });
      attempt([&] { json::read(obj, key, numbers); });
    }
  } catch (const json::DecodeError&) {
  }
  return 0;
}
