// fit_cell: text that fits is drawn as cell() draws it; longer text is set
// smaller down to 5 pt and then cut with "…", and never reaches past its cell.
#include "render/pdf_document.h"

#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <regex>

namespace korvel::render {
namespace {

using testing::dejavu;
using testing::PdfFile;

constexpr double kPtPerMm = 72 / 25.4;

struct Word {
  std::string text;
  double xMin, xMax, height;  // mm
};

// The words pdftotext finds on the first page, with their boxes.
std::vector<Word> Words(const PdfFile& pdf) {
  std::string html = testing::run_command("pdftotext -bbox -f 1 -l 1 " + pdf.path().string() + " - 2>&1");
  std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<Word> out;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
    const auto& m = *it;
    out.push_back({m[5], std::stod(m[1]) / kPtPerMm, std::stod(m[3]) / kPtPerMm,
                   (std::stod(m[4]) - std::stod(m[2])) / kPtPerMm});
  }
  return out;
}

std::string Drawn(const std::string& text, double w) {
  PdfDocument doc(Orientation::Landscape);
  doc.register_font("dejavu", dejavu("DejaVuSans.ttf"));
  doc.add_page();
  doc.set_font("dejavu", 7);
  doc.fit_cell(10, 10, w, 3.5, text);
  EXPECT_EQ(doc.font_size_pt(), 7) << "the size in effect changed";
  doc.cell(10, 30, 100, 3.5, "REFERANS");  // drawn in the size set before
  return doc.output();
}

TEST(PdfFitCell, TextStaysInsideItsCell) {
  struct Case {
    const char* text;
    double width;          // mm of the cell
    const char* shown;     // the words drawn, joined by blanks
    bool smaller;          // set below the 7 pt asked for
  } cases[] = {
      {"CHINO", 21.4, "CHINO", false},                                   // fits: as cell() draws it
      {"ERKEK PANTOLON", 22, "ERKEK PANTOLON", true},                    // a little too long: smaller
      {"ÇOK UZUN BİR MÜŞTERİ ADI TEKSTİL SANAYİ VE TİCARET ANONİM ŞİRKETİ", 21.4, nullptr, true},  // cut
  };
  for (const auto& c : cases) {
    PdfFile pdf(Drawn(c.text, c.width));
    auto words = Words(pdf);
    ASSERT_FALSE(words.empty()) << c.text;
    std::string shown;
    double right = 0, height = 0;
    for (const auto& w : words) {
      if (w.text == "REFERANS") {
        height = w.height;
        continue;
      }
      shown += (shown.empty() ? "" : " ") + w.text;
      right = std::max(right, w.xMax);
      EXPECT_GE(w.xMin, 10 - 0.01) << c.text;
    }
    EXPECT_LE(right, 10 + c.width - 1 + 0.05) << c.text << ": runs past the cell";
    if (c.shown) {
      EXPECT_EQ(shown, c.shown);
    } else {
      EXPECT_TRUE(shown.ends_with("…")) << shown;
      EXPECT_LT(shown.size(), std::string(c.text).size());
    }
    double own = 0;
    for (const auto& w : words)
      if (w.text != "REFERANS") own = std::max(own, w.height);
    if (c.smaller) EXPECT_LT(own, height - 0.01) << c.text;
    else EXPECT_NEAR(own, height, 0.01) << c.text;
  }
}

}  // namespace
}  // namespace korvel::render
