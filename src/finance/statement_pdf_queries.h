#pragma once
// The ERP reads of the two statement PDFs: the statement rows (the
// statement query with the account pattern bound whole and Turkish names)
// and the invoice lines of the statement's documents, fetched in one query.
#include "db/erp.h"
#include "finance/statement_scope.h"
#include "finance/statements.h"

#include <map>
#include <string>
#include <vector>

namespace korvel::finance {

struct PdfStatementRows {
  std::vector<StatementHeader> rows;
  std::vector<std::string> belgeNos;  // the non-empty document numbers, in row order, duplicates kept
};

using DetailMap = std::map<std::string, std::vector<StatementDetail>>;

// The items of the transaction-kind IN list: the values trimmed, blank ones
// dropped. Each is bound as its own parameter; nothing is quoted into the
// statement text.
std::vector<std::string> buildQuotedList(const std::vector<std::string>& values);

// Throws db::DbError ("header sorgu hatası: ..." when the statement fails,
// the read error when a row cannot be read).
PdfStatementRows GetStatementsPDF(db::ErpDb& erp, const std::string& account_code, const std::string& start_date,
                                  const std::string& end_date, const std::vector<std::string>& parislemler,
                                  const AccountScope& scope);

// The invoice lines of the listed documents that belong to the statement's
// accounts (the normalised account_code, as GetStatementsPDF matches it),
// per document number. Queries nothing for an empty list. Throws
// db::DbError ("detay sorgu hatası: ..." or the read error).
DetailMap GetDetailsMapPDF(db::ErpDb& erp, const std::vector<std::string>& belgeNos, const std::string& account_code,
                           const std::string& start_date, const std::string& end_date, const AccountScope& scope);

// The LIKE pattern both PDF queries match accounts with.
std::string PdfAccountPattern(const std::string& account_code);

}  // namespace korvel::finance
