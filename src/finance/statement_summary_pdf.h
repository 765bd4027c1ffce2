#pragma once
// GET /api/exportstamentheaderreport-pdf: the statement of one customer as a
// landscape A4 PDF of the statement rows only, one table per currency with
// every second row shaded, no page numbers.
#include "deps/app_deps.h"
#include "finance/statement_pdf_parts.h"
#include "http/message.h"

#include <string>
#include <vector>

namespace korvel::finance {

// Throws render::PdfError when the document cannot be written.
std::string RenderStatementSummaryPdf(const std::string& accountCode, const std::string& startDate,
                                      const std::string& endDate, const std::vector<StatementHeader>& rows,
                                      const statement_pdf::Files& files = {});

// The transaction kinds of the request: trimmed, without blank ones and
// without exactly "undefined" and "null" (other letter cases stay).
std::vector<std::string> SummaryKindsFromRequest(const http::Request& req);

void ExportStatementHeaderReportPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::finance
