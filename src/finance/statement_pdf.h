#pragma once
// GET /api/export-pdf: the detailed account statement of one customer as a
// landscape A4 PDF ("Cari Hesap Raporu"): the statement rows per currency,
// each followed by the invoice lines of its document, "Sayfa N" on every page.
#include "deps/app_deps.h"
#include "finance/statement_pdf_parts.h"
#include "finance/statement_pdf_queries.h"
#include "http/message.h"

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

// The transaction kinds of the request: trimmed, without blank ones and
// without "undefined" and "null" in any letter case.
std::vector<std::string> PdfKindsFromRequest(const http::Request& req);

void ExportPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::finance
