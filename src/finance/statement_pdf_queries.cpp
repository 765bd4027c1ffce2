/*
 * Reads the data for the statement PDFs in two steps: GetStatementsPDF fetches the rows and
 * collects their document numbers, and GetDetailsMapPDF takes those numbers and returns the
 * invoice lines keyed by document. Both bind the same dates and account pattern and apply the
 * caller's account scope to the same column, so the two results cover the same accounts. A failure
 * is logged and passed on as db::DbError, never turned into an empty result.
 */
#include "finance/statement_pdf_queries.h"

#include "base/log.h"
#include "base/utf8.h"

#include <fmt/format.h>
#include "sql/statements.h"

namespace korvel::finance {

std::vector<std::string> buildQuotedList(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) {
    auto t = text::trim_space(v);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

// "ABC1234" becomes "%ABC 1234%", so the code may stand anywhere in the account text. An empty
// code gives "%%", which leaves the scope as the only limit on accounts.
std::string PdfAccountPattern(const std::string& account_code) {
  return "%" + NormalizeAccountCode(account_code) + "%";
}

PdfStatementRows GetStatementsPDF(db::ErpDb& erp, const std::string& account_code, const std::string& start_date,
                                  const std::string& end_date, const std::vector<std::string>& parislemler,
                                  const AccountScope& scope) {
  auto kinds = buildQuotedList(parislemler);
  // The order matters: these three take positions 1 to 3 and the kinds follow from 4, the number
  // handed to WithParamList below. Two kinds are thus bound as @p4 and @p5. A further fixed
  // parameter would have to shift that number.
  db::Params params{db::Param::str(start_date).named("StartDate"), db::Param::str(end_date).named("EndDate"),
                    db::Param::str(PdfAccountPattern(account_code)).named("Carikod")};
  for (const auto& k : kinds) params.push_back(db::Param::str(k));
  auto stmt = WithParamList(WithAccountScope(db::erp_statement(sql::erp::statement_pdf), scope, "b.CurrAccCode"),
                            "PARISLEMLER", 4, kinds.size());
  db::ResultSet rs;
  try {
    rs = erp.query(stmt, params);
  } catch (const db::DbError& e) {
    logging::logf("❌ Header sorgu hatası: {}", e.what());
    throw db::DbError(fmt::format("header sorgu hatası: {}", e.what()));
  }
  PdfStatementRows out;
  out.rows.reserve(rs.rows.size());
  try {
    for (const auto& row : rs.rows) {
      out.rows.push_back(ReadStatementRow(rs, row));
      // A row without a document number is still printed, but has no invoice lines to look up.
      if (!out.rows.back().BelgeNo.empty()) out.belgeNos.push_back(out.rows.back().BelgeNo);
    }
  } catch (const db::DbError& e) {
    logging::logf("❌ Header scan hatası: {}", e.what());
    // Rethrown unchanged, so the caller sees the read error itself, without the prefix a failed
    // query gets.
    throw;
  }
  logging::logf("✅ Header verileri alındı: {} kayıt, {} belge no", out.rows.size(), out.belgeNos.size());
  return out;
}

DetailMap GetDetailsMapPDF(db::ErpDb& erp, const std::vector<std::string>& belgeNos, const std::string& account_code,
                           const std::string& start_date, const std::string& end_date, const AccountScope& scope) {
  DetailMap out;
  if (belgeNos.empty()) {
    logging::line("⚠️ GetDetailsMapPDF: belge listesi boş");
    return out;
  }
  // One text parameter for the whole list (split by the statement), so a
  // long statement never meets the database's limit on parameters.
  std::string joined;
  // The unit separator 0x1F keeps the numbers apart, so they may contain commas or blanks but not
  // that character. Duplicates are passed along as they come.
  for (const auto& no : belgeNos) {
    if (!joined.empty()) joined.push_back('\x1f');
    joined += no;
  }
  db::Params params{db::Param::str(start_date).named("StartDate"), db::Param::str(end_date).named("EndDate"),
                    db::Param::str(PdfAccountPattern(account_code)).named("Carikod"),
                    db::Param::str(joined).named("BelgeNos")};
  auto stmt = WithAccountScope(db::erp_statement(sql::erp::statement_pdf_details), scope, "b.CurrAccCode");
  db::ResultSet rs;
  try {
    rs = erp.query(stmt, params);
  } catch (const db::DbError& e) {
    logging::logf("❌ Detay sorgu hatası: {}", e.what());
    throw db::DbError(fmt::format("detay sorgu hatası: {}", e.what()));
  }
  try {
    for (const auto& row : rs.rows) {
      auto d = ReadDetailRow(rs, row);
      // The map copies the key before push_back moves the line away; std::move alone moves
      // nothing. A document without lines gets no entry, so a lookup must allow for a miss.
      out[d.BelgeRefNumarasi].push_back(std::move(d));
    }
  } catch (const db::DbError& e) {
    logging::logf("❌ Detay scan hatası: {}", e.what());
    throw;
  }
  logging::logf("✅ Detay verileri alındı: {} belge için detay var", out.size());
  return out;
}

}  // namespace korvel::finance
