#pragma once
// TrueType fonts for the PDF writer, loaded once per process and shared by
// every document. Each font keeps its glyph index and unhinted advance per
// character, read from the file's design units at load time, so measuring
// never touches FreeType again and needs no lock; cairo draws with the same
// face under its own lock.
#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvel::render {

class LoadedFont {
 public:
  struct Glyph {
    unsigned long index = 0;  // 0 is the font's "missing glyph"
    double advance = 0;       // in em (font size 1)
  };

  // The font in the file at path; throws PdfError when it is missing or is
  // not a font FreeType can read. The same path gives the same object.
  static std::shared_ptr<const LoadedFont> Load(const std::string& path);

  cairo_font_face_t* face() const { return face_; }
  const Glyph& glyph(char32_t cp) const;
  // Advance of the text (UTF-8) at font size 1.
  double advance_em(std::string_view utf8) const;

  LoadedFont(cairo_font_face_t* face, std::unordered_map<char32_t, Glyph> glyphs, Glyph missing)
      : face_(face), glyphs_(std::move(glyphs)), missing_(missing) {}

 private:
  cairo_font_face_t* face_;  // lives as long as the process
  std::unordered_map<char32_t, Glyph> glyphs_;
  Glyph missing_;
};

}  // namespace korvel::render
