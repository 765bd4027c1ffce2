// On the order form, texts stay inside their cells: a long product group
// no longer runs into the next column, a long customer name no longer runs
// out of the order box at the top right.
#include "orders/order_form_layout.h"

#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace korvel::orders {
namespace {

constexpr double kPtPerMm = 72 / 25.4;

struct Word {
  std::string text;
  double xMin, xMax, yMin;  // mm
};

std::vector<Word> Words(const testing::PdfFile& pdf) {
  std::string html = testing::run_command("pdftotext -bbox -f 1 -l 1 " + pdf.path().string() + " - 2>&1");
  std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
  std::vector<Word> out;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    out.push_back({(*it)[4], std::stod((*it)[1]) / kPtPerMm, std::stod((*it)[3]) / kPtPerMm,
                   std::stod((*it)[2]) / kPtPerMm});
  return out;
}

TEST(OrderFormFit, LongTextsStayInsideTheirCells) {
  testing::provide_document_files(std::filesystem::current_path());
  OrderFormHeader h;
  h.OrderNumber = "1-WS-3-00077";
  h.CurrAccCode = "IST 1001";
  h.CurrAccName = "ÖZDEMİR TEKSTİL KONFEKSİYON İNŞAAT TURİZM SANAYİ VE TİCARET LİMİTED ŞİRKETİ";
  h.DocCurrency = "TRY";
  OrderLineRaw l;
  l.ItemCode = "VR25Y-PNT-001";
  l.ColorCode = "LCV";
  l.ItemDim1Code = {"50", true};
  l.Qty1 = {8, true};
  l.Price = {990, true};
  l.UrunAnaGrubu = {"ERKEK PANTOLON", true};
  l.UrunAltGrubu = {"CHINO", true};
  testing::PdfFile pdf(OrderFormPdf(h, {l}));

  // The order box spans 209..287 mm; its lines start at 212 and end 1 mm
  // inside the 72 mm cell. The main group column spans 58..78 mm.
  bool name = false, group = false;
  for (const auto& w : Words(pdf)) {
    if (w.yMin < 36 && w.xMin > 209) {
      EXPECT_LE(w.xMax, 212 + 72 - 1 + 0.05) << w.text << " runs out of the order box";
      name = name || w.text == "Müşteri:";
    }
    if (w.text == "PANTOLON" && w.xMin < 78) {
      EXPECT_LE(w.xMax, 78 - 1.3 - 1 + 0.05) << "runs into the sub group";
      group = true;
    }
    if (w.text == "CHINO") EXPECT_GE(w.xMin, 78);
  }
  EXPECT_TRUE(name);
  EXPECT_TRUE(group);
  // The name is cut with "…" once 5 pt is not small enough.
  EXPECT_NE(pdf.text(1).find("…"), std::string::npos);
}

}  // namespace
}  // namespace korvel::orders
