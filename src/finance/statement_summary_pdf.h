#pragma once
// The statement of one customer as a landscape A4 PDF of the statement
// rows only (GET /api/exportstamentheaderreport-pdf), one table per
// currency with every second row shaded, no page numbers.
#include "finance/statement_pdf_parts.h"

#include <string>
#include <vector>

namespace korvel::finance {

// Throws render::PdfError when the document cannot be written.
std::string RenderStatementSummaryPdf(const std::string& accountCode, const std::string& startDate,
                                      const std::string& endDate, const std::vector<StatementHeader>& rows,
                                      const statement_pdf::Files& files = {});

// The transaction kinds of the request's "parislemler" values: trimmed,
// without blank ones and without exactly "undefined" and "null" (other
// letter cases stay).
std::vector<std::string> SummaryKinds(const std::vector<std::string>& values);

}  // namespace korvel::finance
