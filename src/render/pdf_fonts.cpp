/*
 * Loads a font file once per path and copies its character map and advances into a table, so
 * glyph() and advance_em() are plain lookups. Load() holds g_mutex through both the cache lookup
 * and the load, so two threads cannot load the same path twice. A failed load throws before
 * anything is cached, and a later call tries again.
 */
#include "render/pdf_fonts.h"

#include "base/utf8.h"
#include "render/pdf_document.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace korvel::render {
namespace {

std::mutex g_mutex;  // guards the library, the cache and face creation

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw PdfError("cannot initialise FreeType");
    return l;
  }();
  return lib;
}

std::map<std::string, std::shared_ptr<const LoadedFont>>& cache() {
  static std::map<std::string, std::shared_ptr<const LoadedFont>> c;
  return c;
}

std::shared_ptr<const LoadedFont> load_uncached(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw PdfError(fmt::format("font file not found: {}", path));
  FT_Face ft = nullptr;
  // A face that opens but is not scalable still has to be released before throwing.
  if (FT_New_Face(library(), path.c_str(), 0, &ft) != 0 || !FT_IS_SCALABLE(ft)) {
    if (ft) FT_Done_Face(ft);
    throw PdfError(fmt::format("cannot read TrueType font: {}", path));
  }
  // Dividing by the units per em makes advances independent of size: 1024 units in a 2048-unit
  // font become 0.5 em.
  const double upem = ft->units_per_EM ? ft->units_per_EM : 1000;
  auto advance = [&](FT_UInt gi) {
    FT_Fixed adv = 0;
    FT_Get_Advance(ft, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &adv);
    return static_cast<double>(adv) / upem;
  };
  std::unordered_map<char32_t, LoadedFont::Glyph> glyphs;
  FT_UInt gi = 0;
  // FreeType signals the end of the character map with glyph index 0.
  for (FT_ULong cp = FT_Get_First_Char(ft, &gi); gi != 0; cp = FT_Get_Next_Char(ft, cp, &gi))
    glyphs.emplace(static_cast<char32_t>(cp), LoadedFont::Glyph{gi, advance(gi)});
  LoadedFont::Glyph missing{0, advance(0)};

  // No hinting: outlines and advances stay as designed, the PDF is scaled.
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
  // cairo identifies user data by the key's address, hence the static. The FreeType face is
  // released only when cairo destroys the font face that uses it.
  static const cairo_user_data_key_t key{};
  cairo_font_face_set_user_data(face, &key, ft, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
  return std::make_shared<const LoadedFont>(face, std::move(glyphs), missing);
}

}  // namespace

std::shared_ptr<const LoadedFont> LoadedFont::Load(const std::string& path) {
  std::lock_guard lock(g_mutex);
  auto it = cache().find(path);
  if (it != cache().end()) return it->second;
  auto font = load_uncached(path);
  cache().emplace(path, font);
  return font;
}

const LoadedFont::Glyph& LoadedFont::glyph(char32_t cp) const {
  auto it = glyphs_.find(cp);
  return it == glyphs_.end() ? missing_ : it->second;
}

double LoadedFont::advance_em(std::string_view utf8) const {
  double w = 0;
  for (char32_t cp : text::decode_utf8(utf8)) w += glyph(cp).advance;
  return w;
}

}  // namespace korvel::render
