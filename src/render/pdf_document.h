#pragma once
// A small PDF writer over cairo + FreeType for the service's documents.
//
// Usage (all lengths in millimetres, measured from the page's top-left
// corner; font sizes in points):
//
//   render::PdfDocument doc(render::Orientation::Landscape);  // A4
//   doc.set_margins(8, 8, 8);              // left, top, right
//   doc.set_bottom_margin(15);             // no automatic page breaks
//   doc.register_font("dejavu", "fonts/DejaVuSans.ttf");      // TrueType file
//   doc.register_font("dejavu-b", "fonts/DejaVuSans-Bold.ttf");
//   doc.set_total_pages_alias("{nb}");     // replaced in every text at output
//   doc.set_footer([](render::PdfDocument& d) {           // runs as each page closes
//     d.set_font("dejavu", 8);
//     d.cell(10, d.page_height() - 10, 277, 10, fmt::format("Sayfa {}/{{nb}}", d.page_no()),
//            render::Align::Right);
//   });
//   doc.add_page();
//   doc.image_jpeg("public/logo.jpeg", 8, 2, 42);   // height from the proportions
//   doc.set_text_color({149, 113, 22});
//   doc.set_font("dejavu-b", 12);
//   doc.cell(58, 18, 120, 6, "Cari Hesap Raporu");              // left-aligned
//   doc.set_draw_color({200, 200, 200}); doc.set_fill_color({242, 235, 222});
//   doc.set_line_width(0.3);
//   doc.rect(8, 44, 140, 11, render::RectStyle::FillOutline);
//   doc.line(8, 57, 289, 57);
//   auto lines = doc.split_lines(text, 55.4);           // in the current font
//   double y = doc.multi_cell(58, 45, 225, 4, text);    // returns the y below it
//   std::string pdf = doc.output();                     // throws PdfError
//
// Errors are sticky, as in the classic PDF writers the layouts were drawn
// for: a missing font file, selecting a family that was never registered or
// an unreadable image records the first error; later drawing calls are then
// ignored, ok() turns false and output() throws PdfError with that message.
//
// Text stays text: every glyph is drawn from the embedded (subset) TrueType
// font with its Unicode mapping, so readers can select and search it.
// Glyph advances come unhinted and unrounded from the font, and the same
// advances are used for measuring, splitting and drawing.
//
// Cells follow the usual PDF-writer convention: a 1 mm inner margin on the
// left and right (cell_margin()), text vertically centred in the cell.
// Pages are kept as drawing lists until output(), which is what lets the
// total-pages alias be filled in once the page count is known.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::render {

struct PdfError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Orientation { Portrait, Landscape };
enum class Align { Left, Center, Right };
enum class RectStyle { Outline, Fill, FillOutline };

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Hands memory that finished documents freed back to the system. Large
// documents are drawn on whichever request thread serves them, and the
// allocator keeps freed memory per thread arena, so without this every
// thread would keep its largest document's worth resident. Call it after a
// large document is written and its PdfDocument destroyed.
void ReleaseFreedMemory();

class PdfDocument {
 public:
  explicit PdfDocument(Orientation orientation = Orientation::Portrait);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  PdfDocument(PdfDocument&&) noexcept;
  PdfDocument& operator=(PdfDocument&&) noexcept;

  // Page geometry (A4: 210 x 297 mm, or 297 x 210 in landscape).
  double page_width() const { return page_w_; }
  double page_height() const { return page_h_; }
  void set_margins(double left, double top, double right);
  // Where content should end; pages never break by themselves.
  void set_bottom_margin(double bottom) { margin_b_ = bottom; }
  double left_margin() const { return margin_l_; }
  double top_margin() const { return margin_t_; }
  double right_margin() const { return margin_r_; }
  double bottom_margin() const { return margin_b_; }
  double cell_margin() const { return cell_margin_; }
  void set_cell_margin(double mm) { cell_margin_ = mm; }

  // Metadata written into the document information.
  void set_title(std::string title) { title_ = std::move(title); }
  void set_creator(std::string creator) { creator_ = std::move(creator); }

  // Registers the TrueType file under a family name; a missing or unreadable
  // file is a sticky error. Registering a family again replaces it.
  void register_font(std::string_view family, const std::string& path);
  bool has_font(std::string_view family) const;
  // Selects a registered family; an unknown family is a sticky error.
  void set_font(std::string_view family, double size_pt);
  double font_size_pt() const { return font_size_pt_; }

  void set_text_color(Rgb c) { text_color_ = c; }
  void set_draw_color(Rgb c) { draw_color_ = c; }
  void set_fill_color(Rgb c) { fill_color_ = c; }
  void set_line_width(double mm) { line_width_ = mm; }

  // Text in any drawn string equal to the alias becomes the page count.
  void set_total_pages_alias(std::string alias) { alias_ = std::move(alias); }
  // Drawn on each page as it is closed (by the next add_page or output).
  void set_footer(std::function<void(PdfDocument&)> footer) { footer_ = std::move(footer); }

  // Closes the current page (footer) and starts a new one; the cursor goes
  // to the top-left margin corner.
  void add_page();
  int page_no() const { return static_cast<int>(pages_.size()); }

  // A cursor for layouts that flow downwards; drawing calls take explicit
  // positions and leave it alone.
  double x() const { return x_; }
  double y() const { return y_; }
  void set_x(double x) { x_ = x; }
  void set_y(double y) { y_ = y; }
  void set_xy(double x, double y) {
    x_ = x;
    y_ = y;
  }

  void line(double x1, double y1, double x2, double y2);
  void rect(double x, double y, double w, double h, RectStyle style);
  // The JPEG at (x, y), w wide; h 0 takes the height from the proportions.
  // Returns the height used. The file is embedded once per document.
  double image_jpeg(const std::string& path, double x, double y, double w, double h = 0);

  // One line of text in the box (x, y, w, h) in the current font and text
  // colour, optionally on a filled and/or outlined box.
  void cell(double x, double y, double w, double h, std::string_view text, Align align = Align::Left,
            bool border = false, bool fill = false);
  // cell() for text that must stay inside its box: text that fits is drawn
  // as cell() draws it; wider text is set in a smaller size, down to min_pt,
  // and what still does not fit is cut and ends in "…". Left- and
  // right-aligned text fits within the inner margins, centred text within
  // the box. The font size in effect afterwards is the one before.
  void fit_cell(double x, double y, double w, double h, std::string_view text, Align align = Align::Left,
                double min_pt = kMinFitPt);
  static constexpr double kMinFitPt = 5;
  // The text split for width w, one cell of w x line_h per line from (x, y);
  // returns the y below the last line (y itself for empty text).
  double multi_cell(double x, double y, double w, double line_h, std::string_view text,
                    Align align = Align::Left);

  // Width of the text in the current font.
  double string_width(std::string_view text) const;
  // The lines of text that fit a cell w wide in the current font: breaks at
  // blanks (which are dropped) and line breaks, words wider than the cell
  // are cut between characters; empty text gives no lines.
  std::vector<std::string> split_lines(std::string_view text, double w) const;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // The finished PDF. Throws PdfError on a sticky error or a cairo failure.
  std::string output();

  struct Font;   // a registered family (pdf_fonts.h)
  struct Image;  // an embedded JPEG
  struct Op;     // one drawing operation

 private:
  void fail(std::string message);
  void close_page();
  const Font* current_font() const;

  double page_w_, page_h_;
  double margin_l_ = 10, margin_t_ = 10, margin_r_ = 10, margin_b_ = 20;
  double cell_margin_ = 1;
  double x_ = 10, y_ = 10;
  std::string title_, creator_ = "korvel";

  std::vector<std::unique_ptr<Font>> fonts_;
  int font_ = -1;
  double font_size_pt_ = 12;
  Rgb text_color_{}, draw_color_{}, fill_color_{};
  double line_width_ = 0.2;

  std::vector<std::unique_ptr<Image>> images_;
  std::vector<std::vector<Op>> pages_;
  bool page_open_ = false;
  bool in_footer_ = false;
  std::string alias_;
  std::function<void(PdfDocument&)> footer_;
  std::string error_;
};

}  // namespace korvel::render
