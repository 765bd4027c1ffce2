/*
 * Records drawing calls as operations on the last page's list and replays them through cairo in
 * output(). Each operation copies the colours, line width and font size in effect when it was
 * recorded, so later setters don't change what is already drawn. Fonts and images are referred to
 * by index into fonts_ and images_, which only grow, so the indices stay valid. Register and
 * select a font before measuring or drawing text, and add a page before drawing, since drawing
 * calls do nothing while there is no page. The first error stored in error_ stops further
 * recording.
 */
#include "render/pdf_document.h"

#include <cmath>

#include "base/utf8.h"
#include "render/pdf_fonts.h"
#include "render/pdf_jpeg.h"

#include <cairo-pdf.h>
#include <fmt/format.h>

#include <malloc.h>

#include <fstream>
#include <sstream>
#include <variant>

// GCC 12 warns, wrongly, that a moved-from string inside the operation
// variant may be uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace korvel::render {
namespace {

// A4's 210 mm come to about 595.28 pt.
constexpr double kPtPerMm = 72.0 / 25.4;
constexpr double kMmPerPt = 25.4 / 72.0;

struct LineOp {
  double x1, y1, x2, y2, width;
  Rgb color;
};
struct RectOp {
  double x, y, w, h, width;
  bool fill, stroke;
  Rgb fill_color, stroke_color;
};
// Keeps the box and alignment rather than a final text position, because replacing the page-count
// alias in output() can change the width.
struct TextOp {
  double x, y, w, h;
  Align align;
  std::string text;
  int font;
  double size_pt;
  Rgb color;
};
struct ImageOp {
  int image;
  double x, y, w, h;
};

void set_rgb(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// The search resumes after the inserted text, so a replacement containing the search string is not
// expanded again. An empty search string would match at each position and never finish, hence the
// early return.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

struct PdfDocument::Font {
  std::string family;
  std::shared_ptr<const LoadedFont> loaded;
};

// Holds one reference to the surface and drops it on destruction. A copy would release the same
// reference twice, so images are kept behind unique_ptr.
struct PdfDocument::Image {
  std::string path;
  JpegSize size;
  cairo_surface_t* surface = nullptr;
  ~Image() {
    if (surface) cairo_surface_destroy(surface);
  }
};

struct PdfDocument::Op {
  std::variant<LineOp, RectOp, TextOp, ImageOp> v;
};

void ReleaseFreedMemory() { malloc_trim(0); }

PdfDocument::PdfDocument(Orientation orientation) {
  page_w_ = orientation == Orientation::Landscape ? 297 : 210;
  page_h_ = orientation == Orientation::Landscape ? 210 : 297;
}

// Defaulted here rather than in the header because the members hold Font, Image and Op, which are
// complete types only in this file.
PdfDocument::~PdfDocument() = default;
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;

void PdfDocument::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

void PdfDocument::set_margins(double left, double top, double right) {
  margin_l_ = left;
  margin_t_ = top;
  margin_r_ = right;
}

void PdfDocument::register_font(std::string_view family, const std::string& path) {
  if (!ok()) return;
  std::shared_ptr<const LoadedFont> loaded;
  try {
    loaded = LoadedFont::Load(path);
  } catch (const PdfError& e) {
    return fail(e.what());
  }
  for (auto& f : fonts_) {
    if (f->family == family) {
      // Replacing the font in place keeps its index, so the current selection stays valid. Text
      // already recorded under this family is drawn with the new font too, since output() looks
      // the font up by index.
      f->loaded = std::move(loaded);
      return;
    }
  }
  fonts_.push_back(std::make_unique<Font>(Font{std::string(family), std::move(loaded)}));
}

bool PdfDocument::has_font(std::string_view family) const {
  for (auto& f : fonts_)
    if (f->family == family) return true;
  return false;
}

void PdfDocument::set_font(std::string_view family, double size_pt) {
  if (!ok()) return;
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i]->family == family) {
      font_ = static_cast<int>(i);
      font_size_pt_ = size_pt;
      return;
    }
  }
  fail(fmt::format("undefined font: {}", family));
}

const PdfDocument::Font* PdfDocument::current_font() const {
  return font_ < 0 ? nullptr : fonts_[static_cast<size_t>(font_)].get();
}

void PdfDocument::close_page() {
  if (!page_open_) return;
  // The footer runs while its page is still the last one, so its drawing lands there and page_no()
  // gives that page's number. Fonts and colours it selects remain in effect afterwards. Clearing
  // page_open_ keeps a repeated output() from drawing the footer twice.
  if (footer_ && ok()) {
    in_footer_ = true;
    footer_(*this);
    in_footer_ = false;
  }
  page_open_ = false;
}

void PdfDocument::add_page() {
  if (!ok()) return;
  close_page();
  pages_.emplace_back();
  page_open_ = true;
  x_ = margin_l_;
  y_ = margin_t_;
}

void PdfDocument::line(double x1, double y1, double x2, double y2) {
  if (!ok() || pages_.empty()) return;
  pages_.back().push_back(Op{LineOp{x1, y1, x2, y2, line_width_, draw_color_}});
}

void PdfDocument::rect(double x, double y, double w, double h, RectStyle style) {
  if (!ok() || pages_.empty()) return;
  bool fill = style != RectStyle::Outline, stroke = style != RectStyle::Fill;
  pages_.back().push_back(Op{RectOp{x, y, w, h, line_width_, fill, stroke, fill_color_, draw_color_}});
}

double PdfDocument::image_jpeg(const std::string& path, double x, double y, double w, double h) {
  if (!ok() || pages_.empty()) return 0;
  // Images are matched by the exact path string; a path seen before reuses its surface and does
  // not read the file again.
  int index = -1;
  for (size_t i = 0; i < images_.size(); ++i)
    if (images_[i]->path == path) index = static_cast<int>(i);
  if (index < 0) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      fail(fmt::format("cannot open image {}", path));
      return 0;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The bytes go on the heap because the surface refers to them after this function returns.
    // Once attached as MIME data they belong to cairo, which calls the deleter when it lets go of
    // them; until then, the failure path has to delete them itself.
    auto* data = new std::string(std::move(bytes).str());
    auto size = ReadJpegSize(*data);
    if (!size) {
      delete data;
      fail(fmt::format("not a JPEG image: {}", path));
      return 0;
    }
    auto img = std::make_unique<Image>();
    img->path = path;
    img->size = *size;
    // The PDF carries the JPEG stream itself; the pixels are never decoded.
    img->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size->width, size->height);
    cairo_surface_set_mime_data(img->surface, CAIRO_MIME_TYPE_JPEG,
                                reinterpret_cast<const unsigned char*>(data->data()), data->size(),
                                [](void* d) { delete static_cast<std::string*>(d); }, data);
    images_.push_back(std::move(img));
    index = static_cast<int>(images_.size() - 1);
  }
  const auto& size = images_[static_cast<size_t>(index)]->size;
  // For w = 42 and an 800 x 400 image this gives 21 mm. Since w is a double, the division is not
  // truncated.
  if (h <= 0) h = w * size.height / size.width;
  pages_.back().push_back(Op{ImageOp{index, x, y, w, h}});
  return h;
}

void PdfDocument::cell(double x, double y, double w, double h, std::string_view text, Align align, bool border,
                       bool fill) {
  if (!ok() || pages_.empty()) return;
  // The box is recorded before the text so that its fill lies underneath. A cell with empty text
  // still draws its box and needs no font.
  if (fill || border)
    rect(x, y, w, h, fill && border ? RectStyle::FillOutline : fill ? RectStyle::Fill : RectStyle::Outline);
  if (text.empty()) return;
  if (font_ < 0) return fail("no font selected before drawing text");
  pages_.back().push_back(Op{TextOp{x, y, w, h, align, std::string(text), font_, font_size_pt_, text_color_}});
}

void PdfDocument::fit_cell(double x, double y, double w, double h, std::string_view text, Align align,
                           double min_pt) {
  // Centred text keeps inside the cell's borders without the inner margins,
  // which only set left- and right-aligned text off the border.
  const double room = align == Align::Center ? w : w - 2 * cell_margin_;
  const double width = string_width(text);
  // A zero width also covers the case of no selected font; cell() then records that error if there
  // is text to draw.
  if (width <= room || width <= 0) return cell(x, y, w, h, text, align);
  // The size member is changed temporarily because string_width() and cell() both read it. At 10
  // pt, a text 40 mm wide with 31 mm of room gives 7.75, rounded down to 7.7. Taking the smaller
  // of min_pt and the current size keeps text that is already below the minimum from being
  // enlarged.
  const double size = font_size_pt_;
  // Advances grow linearly with the size; rounded down to a tenth of a point
  // so that the smaller text fits for certain.
  font_size_pt_ = std::max(std::min(min_pt, size), std::floor(size * room / width * 10) / 10);
  std::string shown(text);
  if (string_width(shown) > room) {
    std::u32string chars;
    for (char32_t cp : text::decode_utf8(text)) chars.push_back(cp);
    // The whole text is known not to fit, so a character goes before the first try. Blanks before
    // the cut go too, so the ellipsis follows a word directly. The loop stops when no characters
    // are left, even if the ellipsis alone is wider than the room.
    do {
      chars.pop_back();
      while (!chars.empty() && chars.back() == U' ') chars.pop_back();
      shown.clear();
      for (char32_t cp : chars) text::append_utf8(shown, cp);
      shown += "…";
    } while (!chars.empty() && string_width(shown) > room);
  }
  cell(x, y, w, h, shown, align);
  // Restored only after cell() has copied the reduced size into its operation.
  font_size_pt_ = size;
}

double PdfDocument::multi_cell(double x, double y, double w, double line_h, std::string_view text, Align align) {
  for (const auto& l : split_lines(text, w)) {
    cell(x, y, w, line_h, l, align);
    y += line_h;
  }
  return y;
}

// Advances are in em, so a text of 5 em at 12 pt measures 5 * 12 * 25.4 / 72, about 21.2 mm.
double PdfDocument::string_width(std::string_view text) const {
  const Font* f = current_font();
  return f ? f->loaded->advance_em(text) * font_size_pt_ * kMmPerPt : 0;
}

std::vector<std::string> PdfDocument::split_lines(std::string_view text, double w) const {
  std::vector<std::string> lines;
  const Font* f = current_font();
  if (!f) return lines;
  // Working on code points means a cut never falls inside a UTF-8 sequence. Trailing line breaks
  // are dropped, but inner ones count: "a\n\nb" gives "a", an empty line and "b".
  std::u32string s;
  for (char32_t cp : text::decode_utf8(text))
    if (cp != U'\r') s.push_back(cp);
  while (!s.empty() && s.back() == U'\n') s.pop_back();

  const double em = font_size_pt_ * kMmPerPt;
  const double wmax = w - 2 * cell_margin_;
  auto piece = [&](size_t from, size_t to) {
    std::string out;
    for (size_t k = from; k < to; ++k) text::append_utf8(out, s[k]);
    return out;
  };
  // Walks the characters, remembering the last blank; when a line break
  // comes or the line overflows, the line ends at that blank (or, inside a
  // long word, before the overflowing character, at least one per line).
  size_t i = 0, j = 0;
  long sep = -1;
  double width = 0;
  // j is the start of the current line and i the character being measured. After a break at a
  // blank, i returns to just past it, so the start of the carried-over word is measured again for
  // the next line. With room for four equally wide characters, "ab cd ef" overflows at "d", goes
  // back to "c", and ends as "ab", "cd", "ef".
  while (i < s.size()) {
    char32_t c = s[i];
    width += f->loaded->glyph(c).advance * em;
    if (c == U' ' || c == U'\t' || c == U'\n') sep = static_cast<long>(i);
    if (c == U'\n' || width > wmax) {
      size_t end;
      if (sep == -1) {
        // A single character wider than the cell is still taken; otherwise i would not advance and
        // the loop would not end.
        if (i == j) ++i;
        end = i;
      } else {
        end = static_cast<size_t>(sep);
        i = end + 1;
      }
      lines.push_back(piece(j, end));
      sep = -1;
      j = i;
      width = 0;
    } else {
      ++i;
    }
  }
  if (i != j) lines.push_back(piece(j, i));
  return lines;
}

std::string PdfDocument::output() {
  // A document without pages gets one blank page, with its footer. The error check follows
  // close_page() because the footer can itself record an error.
  if (ok() && pages_.empty()) add_page();
  close_page();
  if (!ok()) throw PdfError(error_);

  std::string out;
  // cairo writes into out through the callback, so the string has to outlive the surface and is
  // complete only after cairo_surface_finish().
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(append_to_string, &out, page_w_ * kPtPerMm, page_h_ * kPtPerMm);
  if (!title_.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title_.c_str());
  if (!creator_.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator_.c_str());
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  // From here on user space is in millimetres, so recorded positions, line widths and font sizes
  // converted to millimetres are passed on directly.
  cairo_scale(cr, kPtPerMm, kPtPerMm);

  const std::string total = std::to_string(pages_.size());
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  for (const auto& page : pages_) {
    for (const auto& op : page) {
      if (auto* l = std::get_if<LineOp>(&op.v)) {
        set_rgb(cr, l->color);
        cairo_set_line_width(cr, l->width);
        cairo_move_to(cr, l->x1, l->y1);
        cairo_line_to(cr, l->x2, l->y2);
        cairo_stroke(cr);
      } else if (auto* r = std::get_if<RectOp>(&op.v)) {
        cairo_rectangle(cr, r->x, r->y, r->w, r->h);
        if (r->fill) {
          set_rgb(cr, r->fill_color);
          // A plain fill clears the path, leaving nothing for the stroke below, so the path is
          // preserved when an outline follows. Filling first keeps the outline on top.
          r->stroke ? cairo_fill_preserve(cr) : cairo_fill(cr);
        }
        if (r->stroke) {
          set_rgb(cr, r->stroke_color);
          cairo_set_line_width(cr, r->width);
          cairo_stroke(cr);
        }
      } else if (auto* t = std::get_if<TextOp>(&op.v)) {
        // Re-encoded, so malformed input reaches cairo as U+FFFD.
        std::string text;
        std::string raw = t->text;
        // Replaced before measuring, so centred and right-aligned text is positioned by the width
        // of the real page count.
        if (!alias_.empty()) replace_all(raw, alias_, total);
        const std::u32string cps = text::decode_utf8(raw);
        const LoadedFont& font = *fonts_[static_cast<size_t>(t->font)]->loaded;
        const double em = t->size_pt * kMmPerPt;
        double width = 0;
        for (char32_t cp : cps) width += font.glyph(cp).advance * em;
        double x = t->align == Align::Left    ? t->x + cell_margin_
                   : t->align == Align::Right ? t->x + t->w - cell_margin_ - width
                                              : t->x + (t->w - width) / 2;
        // The baseline sits 0.3 em below the middle of the box: at 12 pt in a box 10 mm high,
        // about 5 + 1.27 = 6.27 mm from the top.
        const double baseline = t->y + 0.5 * t->h + 0.3 * em;
        // One glyph per character, placed with the same advances that
        // measured it; the clusters give readers the text back.
        glyphs.clear();
        clusters.clear();
        for (char32_t cp : cps) {
          // The difference in length is the character's UTF-8 byte count, for example 2 for "ş".
          // cairo rejects the call unless the clusters together cover all the bytes and glyphs.
          size_t before = text.size();
          text::append_utf8(text, cp);
          const auto& g = font.glyph(cp);
          glyphs.push_back(cairo_glyph_t{g.index, x, baseline});
          clusters.push_back(cairo_text_cluster_t{static_cast<int>(text.size() - before), 1});
          x += g.advance * em;
        }
        cairo_set_font_face(cr, font.face());
        cairo_set_font_size(cr, em);
        set_rgb(cr, t->color);
        cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs.data(),
                               static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                               cairo_text_cluster_flags_t(0));
      } else if (auto* im = std::get_if<ImageOp>(&op.v)) {
        const Image& img = *images_[static_cast<size_t>(im->image)];
        // The surface is measured in pixels, so it is scaled to the target box: 42 mm across 800
        // pixels is 0.0525 mm each. Restoring brings back the page's millimetre scale for the next
        // operation.
        cairo_save(cr);
        cairo_translate(cr, im->x, im->y);
        cairo_scale(cr, im->w / img.size.width, im->h / img.size.height);
        cairo_set_source_surface(cr, img.surface, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
      }
    }
    cairo_show_page(cr);
  }
  // cairo errors stick to the context, so one check after drawing is enough. Finishing the surface
  // writes the rest of the PDF and can fail too, so its status is read afterwards, before the
  // surface is released.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) throw PdfError(fmt::format("cairo: {}", cairo_status_to_string(status)));
  return out;
}

}  // namespace korvel::render
