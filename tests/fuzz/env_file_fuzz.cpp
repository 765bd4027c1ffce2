// The settings-file reader: every name it returns is non-empty and free of
// line breaks, '=' and surrounding blanks.
#include "base/env_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [name, value] : korvel::base::parse_env_text(text)) {
    if (name.empty() || name.find_first_of("\n=") != std::string::npos) std::abort();
    if (name.front() == ' ' || name.back() == ' ') std::abort();
  }
  return 0;
}
