#include "render/pdf_jpeg.h"

namespace korvel::render {

std::optional<JpegSize> ReadJpegSize(std::string_view b) {
  auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
  auto u16 = [&](size_t i) { return (byte(i) << 8) | byte(i + 1); };
  if (b.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
  size_t i = 2;
  while (i + 4 <= b.size()) {
    if (byte(i) != 0xFF) return std::nullopt;
    unsigned marker = byte(i + 1);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame header
    size_t len = u16(i + 2);
    if (len < 2 || i + 2 + len > b.size()) return std::nullopt;
    // Start-of-frame markers: C0-CF except DHT (C4), JPG (C8) and DAC (CC).
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (len < 7) return std::nullopt;
      JpegSize s{static_cast<int>(u16(i + 7)), static_cast<int>(u16(i + 5))};
      if (s.width <= 0 || s.height <= 0) return std::nullopt;
      return s;
    }
    i += 2 + len;
  }
  return std::nullopt;
}

}  // namespace korvel::render
