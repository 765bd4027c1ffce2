/*
 * Builds small documents with PdfDocument and checks them mostly from outside: the bytes of
 * output() go into a temporary PdfFile, and poppler's tools report its pages, text and fonts. Line
 * breaking, returned heights and errors are checked on the object itself. The JPEG size reader and
 * the Turkish number format are run on their own, without a document.
 */
#include "render/pdf_document.h"

#include "render/currency_format.h"
#include "render/pdf_jpeg.h"
#include "support/pdf_tools.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

namespace korvel::render {
namespace {

using testing::dejavu;
using testing::PdfFile;

// Registers both fonts but selects none and adds no page, so a test must call set_font before it
// measures, and add_page too before it draws.
PdfDocument landscape_with_fonts() {
  PdfDocument doc(Orientation::Landscape);
  doc.set_margins(8, 8, 8);
  doc.register_font("dejavu", dejavu("DejaVuSans.ttf"));
  doc.register_font("dejavu-b", dejavu("DejaVuSans-Bold.ttf"));
  return doc;
}

TEST(PdfDocument, TextStaysSearchableWithTurkishLettersAndSubsetFonts) {
  PdfDocument doc(Orientation::Landscape);
  doc.register_font("dejavu", dejavu("DejaVuSans.ttf"));
  doc.register_font("dejavu-b", dejavu("DejaVuSans-Bold.ttf"));
  doc.set_title("Deneme");
  doc.add_page();
  doc.set_font("dejavu-b", 12);
  doc.cell(10, 10, 200, 6, "Çağrı Işık İşlem Ödeme Ürün Şubat");
  doc.set_font("dejavu", 9);
  doc.cell(10, 20, 200, 6, "ığüşöç ĞÜŞİÖÇ — → 1.234,50", Align::Right);

  PdfFile pdf(doc.output());
  EXPECT_EQ(pdf.pages(), 1);
  EXPECT_NE(pdf.info().find("Deneme\n"), std::string::npos) << pdf.info();
  EXPECT_NE(pdf.info().find("841.89 x 595.276 pts"), std::string::npos) << pdf.info();  // landscape A4
  std::string text = pdf.text();
  EXPECT_NE(text.find("Çağrı Işık İşlem Ödeme Ürün Şubat"), std::string::npos) << text;
  EXPECT_NE(text.find("ığüşöç ĞÜŞİÖÇ — → 1.234,50"), std::string::npos) << text;
  // Both fonts embedded as subsets (the "+" prefix and the emb/sub columns).
  std::string fonts = pdf.fonts();
  // The blank after the name keeps this from matching the bold font, whose name goes on with
  // "-Bold".
  EXPECT_NE(fonts.find("+DejaVuSans "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("+DejaVuSans-Bold "), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;  // every font: emb yes, sub yes, uni yes
}

TEST(PdfDocument, FooterOnEveryPageWithTheTotalPageCount) {
  auto doc = landscape_with_fonts();
  // The total isn't known while the first pages are drawn, so the footer writes a placeholder that
  // gives way to the page count in the finished file.
  doc.set_total_pages_alias("{nb}");
  doc.set_footer([](PdfDocument& d) {
    d.set_font("dejavu", 8);
    // Doubled braces are fmt's escape for single ones: page 2 draws "Sayfa 2/{nb}", which must
    // read "Sayfa 2/3" in the output.
    d.cell(10, d.page_height() - 10, 277, 10, fmt::format("Sayfa {}/{{nb}}", d.page_no()), Align::Right);
  });
  for (int i = 1; i <= 3; ++i) {
    doc.add_page();
    doc.set_font("dejavu-b", 10);
    doc.cell(10, 20, 100, 6, fmt::format("İçerik {}", i));
  }
  PdfFile pdf(doc.output());
  ASSERT_EQ(pdf.pages(), 3);
  for (int i = 1; i <= 3; ++i) {
    std::string text = pdf.text(i);
    EXPECT_NE(text.find(fmt::format("Sayfa {}/3", i)), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("İçerik {}", i)), std::string::npos) << text;
    EXPECT_EQ(text.find("{nb}"), std::string::npos);
  }
}

TEST(PdfDocument, SplitLinesBreaksAtBlanksAndCutsLongWords) {
  auto doc = landscape_with_fonts();
  doc.set_font("dejavu", 10);
  // split_lines takes the width of the whole cell, so the margin is added for both sides. With no
  // room to spare, one more character must start a new line.
  const double w = doc.string_width("aaaa bbbb") + 2 * doc.cell_margin();  // exactly fits "aaaa bbbb"
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"aaaa", {"aaaa"}},
      {"aaaa bbbb", {"aaaa bbbb"}},
      {"aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},          // the blank at the break is dropped
      {"aaaa\nbbbb\n\n", {"aaaa", "bbbb"}},                // line breaks, trailing ones ignored
      {"aaaabbbbccccdddd", {"aaaabbbb", "ccccdddd"}},     // a long word is cut between characters
      {"şşşş ğğğğ", {"şşşş ğğğğ"}},                     // measured per character, not per byte
  };
  for (const auto& c : cases) EXPECT_EQ(doc.split_lines(c.text, w), c.lines) << c.text;
  // A width below the cell margins still gives one character per line.
  EXPECT_EQ(doc.split_lines("abc", 1), (std::vector<std::string>{"a", "b", "c"}));
  // Widths scale with the font size and need no rounding.
  double w10 = doc.string_width("Ödeme");
  doc.set_font("dejavu", 5);
  EXPECT_DOUBLE_EQ(doc.string_width("Ödeme") * 2, w10);
}

TEST(PdfDocument, MultiCellReturnsTheYBelowItsLines) {
  auto doc = landscape_with_fonts();
  doc.add_page();
  doc.set_font("dejavu", 8);
  std::string text = "bir iki üç dört beş altı yedi sekiz dokuz on on bir on iki";
  double w = 30;
  size_t n = doc.split_lines(text, w).size();
  ASSERT_GT(n, 1u);
  // The result is the start y plus one line height per line: three lines of 4 from 40 would end at
  // 52. Empty text has no lines and returns y unchanged.
  EXPECT_DOUBLE_EQ(doc.multi_cell(10, 40, w, 4, text), 40 + 4.0 * n);
  EXPECT_DOUBLE_EQ(doc.multi_cell(10, 40, w, 4, ""), 40);
  PdfFile pdf(doc.output());
  std::string out = pdf.text();
  for (const char* word : {"bir", "dört", "dokuz", "iki"}) EXPECT_NE(out.find(word), std::string::npos) << word;
}

TEST(PdfDocument, JpegKeepsItsProportionsAndIsEmbeddedOnce) {
  auto doc = landscape_with_fonts();
  doc.add_page();
  double h = doc.image_jpeg(testing::demo_logo(), 8, 2, 42);
  // With no height given, it follows from the logo's 840 x 300 pixels: 42 wide gives 15 high.
  EXPECT_DOUBLE_EQ(h, 42.0 * 300 / 840);
  EXPECT_DOUBLE_EQ(doc.image_jpeg(testing::demo_logo(), 8, 2, 42, 10), 10);
  doc.add_page();
  doc.image_jpeg(testing::demo_logo(), 8, 2, 42);
  std::string bytes = doc.output();
  PdfFile pdf(bytes);
  EXPECT_EQ(pdf.pages(), 2);
  auto images = testing::run_command("pdfimages -list " + pdf.path().string());
  EXPECT_NE(images.find("jpeg"), std::string::npos) << images;
  // One image object, drawn three times.
  std::ifstream in(testing::demo_logo(), std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  size_t count = 0;
  // The JPEG data goes into the file unchanged, so its first 64 bytes mark each copy; one copy per
  // draw would count 3. Searching on from pos + 1 moves past the last hit.
  for (size_t pos = bytes.find(jpeg.substr(0, 64)); pos != std::string::npos; pos = bytes.find(jpeg.substr(0, 64), pos + 1))
    ++count;
  EXPECT_EQ(count, 1u);
}

TEST(PdfDocument, ErrorsAreStickyAndFailTheOutput) {
  struct Case {
    const char* what;
    std::function<void(PdfDocument&)> act;
    const char* error;
  } cases[] = {
      {"missing font file", [](PdfDocument& d) { d.register_font("x", "/nonexistent/font.ttf"); },
       "font file not found: /nonexistent/font.ttf"},
      {"not a font", [](PdfDocument& d) { d.register_font("x", testing::demo_logo()); }, "cannot read TrueType font"},
      {"unregistered family", [](PdfDocument& d) { d.set_font("dejavu-b", 10); }, "undefined font: dejavu-b"},
      {"missing image", [](PdfDocument& d) { d.image_jpeg("/nonexistent/logo.jpeg", 0, 0, 10); },
       "cannot open image /nonexistent/logo.jpeg"},
      {"not a JPEG", [](PdfDocument& d) { d.image_jpeg(dejavu("DejaVuSans.ttf"), 0, 0, 10); }, "not a JPEG image"},
      {"text without a font", [](PdfDocument& d) { d.cell(0, 0, 10, 5, "x"); }, "no font selected"},
  };
  for (const auto& c : cases) {
    // Each case needs its own document, since the first error stays. The page is added first so
    // that drawing calls fail for the reason under test and not for want of a page.
    PdfDocument doc;
    doc.add_page();
    c.act(doc);
    EXPECT_FALSE(doc.ok()) << c.what;
    EXPECT_NE(doc.error().find(c.error), std::string::npos) << c.what << ": " << doc.error();
    doc.register_font("dejavu", dejavu("DejaVuSans.ttf"));  // ignored after the error
    EXPECT_FALSE(doc.has_font("dejavu")) << c.what;
    try {
      // If output() returns, the error was lost and the next line fails the test; it must throw
      // PdfError with the message recorded first.
      doc.output();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const PdfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what;
    }
  }
}

TEST(PdfDocument, EmptyDocumentHasOnePage) {
  PdfDocument doc;
  // Without any add_page call, output() supplies the page itself, in the default portrait
  // orientation.
  PdfFile pdf(doc.output());
  EXPECT_EQ(pdf.pages(), 1);
  EXPECT_NE(pdf.info().find("595.276 x 841.89 pts (A4)"), std::string::npos) << pdf.info();
}

TEST(JpegSize, ReadsTheFrameHeader) {
  std::ifstream in(testing::demo_logo(), std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  auto size = ReadJpegSize(jpeg);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 840);
  EXPECT_EQ(size->height, 300);
  // Inputs without a frame header give no size: an empty string, a bare start marker, another
  // format, the logo cut after 20 bytes, and a scan marker before any frame. The last needs its
  // explicit length 6, as its zero byte would otherwise end the string after 4.
  for (std::string bad : {std::string(), std::string("\xFF\xD8"), std::string("GIF89a"), jpeg.substr(0, 20),
                          std::string("\xFF\xD8\xFF\xDA\x00\x02", 6)})
    EXPECT_FALSE(ReadJpegSize(bad)) << bad.size();
}

// Rounding comes before grouping: 999.999 becomes 1000.00 and so gains a separator. The minus sign
// doesn't count towards the groups of three, so -123 gets no point after its sign.
TEST(CurrencyFormat, TurkishGroupingAndDecimalComma) {
  struct Case {
    double n;
    const char* text;
  } cases[] = {
      {0, "0,00"},          {1000, "1.000,00"},          {999.999, "1.000,00"},   {12345.678, "12.345,68"},
      {-1234.5, "-1.234,50"}, {-123, "-123,00"},          {-123456, "-123.456,00"}, {1234567.891, "1.234.567,89"},
      {0.005, "0,01"},      {100, "100,00"},              {-999999.5, "-999.999,50"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatCurrencyTR(c.n), c.text) << c.n;
}

}  // namespace
}  // namespace korvel::render
