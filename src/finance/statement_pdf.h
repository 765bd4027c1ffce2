#pragma once
// The detailed account statement of one customer as a landscape A4 PDF
// ("Cari Hesap Raporu", GET /api/export-pdf): the statement rows per
// currency, each followed by the invoice lines of its document, "Sayfa N"
// on every page.
#include "finance/statement_pdf_parts.h"
#include "finance/statement_pdf_queries.h"

#include <string>

namespace korvel::finance {

struct StatementPdfInput {
  std::string accountCode;  // as sent
  std::string startDate, endDate;
  const std::vector<StatementHeader>* rows = nullptr;
  const DetailMap* details = nullptr;
};

// The document's bytes; throws render::PdfError when it cannot be
// written (a missing font or logo file).
std::string RenderStatementPdf(const StatementPdfInput& in, const statement_pdf::Files& files = {});

// The transaction kinds of the request's "parislemler" values: trimmed,
// without blank ones and without "undefined" and "null" in any letter case.
std::vector<std::string> PdfKinds(const std::vector<std::string>& values);

}  // namespace korvel::finance
