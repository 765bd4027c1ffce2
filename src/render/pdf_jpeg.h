#pragma once
// The pixel size of a JPEG file, read from its frame header, so the PDF
// writer can embed the file's bytes unchanged (no decoding, no re-encoding).
#include <optional>
#include <string_view>

namespace korvel::render {

struct JpegSize {
  int width = 0;
  int height = 0;
};

// nullopt when the bytes are not a JPEG with a frame header.
std::optional<JpegSize> ReadJpegSize(std::string_view bytes);

}  // namespace korvel::render
