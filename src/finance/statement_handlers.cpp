/*
 * Answers four read requests on a customer account's statement: headers and details as JSON, and
 * two PDF documents. Each handler checks the claims, reads its parameters, builds one account
 * scope from the caller's markets, and asks whether that scope holds the account before it reads
 * any rows. The same scope then goes into every read, so the check and the data follow one market
 * limit. Database work runs inside a failure table, which picks the reply when a read throws, and
 * the first step that throws ends the request.
 */
#include "finance/statement_handlers.h"

#include "auth/claims.h"
#include "authz/piyasa_scope.h"
#include "base/duration_text.h"
#include "base/log.h"
#include "base/url_text.h"
#include "finance/statement_pdf.h"
#include "finance/statement_pdf_queries.h"
#include "finance/statement_summary_pdf.h"
#include "finance/statements.h"
#include "db/param.h"
#include "http/failures.h"

#include <fmt/ranges.h>

#include <chrono>

namespace korvel::finance {
namespace {

const http::FailureTable kStatementFailures{{http::Caught::any, 500, "Error fetching statements: {}"}};
const http::FailureTable kDetailFailures{{http::Caught::any, 500, "Error fetching statement details: {}"}};
// The documents answer a database failure with its own words; the detailed
// one answers anything else unexpected with its own text and log line.
const http::FailureTable kSummaryDataFailures{{http::Caught::database, 500, "{}"}};
const http::FailureTable kPdfFailures{
    {http::Caught::database, 500, "{}"},
    {http::Caught::any, 500, "PDF oluşturulurken hata oluştu", "❌ PANIC ExportPDFHandler: {}"},
};

// Has to stay the first call of a handler, so that a request without claims gets its 401 before
// its parameters are judged or the ERP is asked.
void require_claims(const http::Request& req) {
  if (!auth::GetClaimsFromContext(req.ctx)) throw http::ErrorReply(401, "unauthorized");
}

// Receives only the outcome of the look-up, so an account that does not exist and one outside the
// caller's markets get the same 404. The throw happens outside the failure table's callable, which
// covers the look-up alone.
void require_account(bool known, const std::string& account) {
  if (!known) throw http::ErrorReply(404, "Cari bulunamadı: " + account);
}

// Renders a document; one that cannot be written (a missing font or logo)
// is answered with the reason, which names the missing file.
template <typename Fn>
std::string Rendered(Fn&& fn) {
  try {
    std::string bytes = fn();
    // Runs once fn has returned, when the renderer's own working objects are gone and only the
    // finished bytes remain.
    render::ReleaseFreedMemory();
    return bytes;
  } catch (const render::PdfError& e) {
    // Only PdfError is translated here; any other exception passes through to whatever surrounds
    // the call.
    throw http::ErrorReply(500, std::string("PDF oluşturulamadı: ") + e.what());
  }
}

void write_pdf(http::Response& res, std::string bytes, std::string_view disposition) {
  res.status = 200;
  res.headers.set("Content-Type", "application/pdf");
  res.headers.set("Content-Disposition", std::string(disposition));
  res.body = std::move(bytes);
}

}  // namespace

// Collects every value of a repeated parameter: "parislemler=1&parislemler=2" gives two entries.
// Duplicates and empty values are kept, and an absent parameter gives an empty list.
std::vector<std::string> QueryValues(const http::Request& req, std::string_view name) {
  std::vector<std::string> out;
  for (auto& [k, v] : text::parse_query(req.raw_query))
    if (k == name) out.push_back(v);
  return out;
}

namespace {

// The transaction kinds as sent; each becomes a statement parameter, so a
// list too long for one statement is refused here, before any database work.
std::vector<std::string> KindValues(const http::Request& req) {
  auto kinds = QueryValues(req, "parislemler");
  // Counts the values as sent, repeats included; a list of exactly kMaxListParameters still
  // passes.
  if (kinds.size() > db::kMaxListParameters)
    throw http::ErrorReply(
        400, fmt::format("En fazla {} işlem türü gönderilebilir ({} gönderildi)", db::kMaxListParameters, kinds.size()));
  return kinds;
}

}  // namespace

void GetStatementHeadersHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  require_claims(req);
  StatementParams p{req.query("startdate"), req.query("enddate"), req.query("accountcode"), req.query("langcode"),
                    KindValues(req)};
  auto scope = StatementAccountScope(authz::CallerMarketsOf(req.ctx));
  // The account is looked up separately, so an empty result of the read below is not what decides
  // between 404 and 200.
  require_account(kStatementFailures([&] {
                    return ScopeHasAccount(*deps.erp, scope, "%" + NormalizeAccountCode(p.AccountCode) + "%");
                  }),
                  p.AccountCode);
  auto rows = kStatementFailures([&] { return GetStatements(*deps.erp, p, scope); });
  http::write_json(res, 200, StatementHeadersJson(rows));
}

void GetStatementDetailsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  require_claims(req);
  std::string code = req.var("id");
  auto kinds = KindValues(req);
  auto scope = StatementAccountScope(authz::CallerMarketsOf(req.ctx));
  // The code from the path goes into the pattern as it stands, while the headers handler
  // normalizes its code first.
  require_account(kDetailFailures([&] { return ScopeHasAccount(*deps.erp, scope, "%" + code + "%"); }), code);
  auto rows = kDetailFailures([&] {
    return GetStatementDetails(*deps.erp, code, req.query("startdate"), req.query("enddate"), kinds, scope);
  });
  http::write_json(res, 200, StatementDetailsJson(rows));
}

void ExportPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  require_claims(req);
  const auto started = std::chrono::steady_clock::now();
  std::string account = req.query("accountcode"), start = req.query("startdate"), end = req.query("enddate");
  // The size limit applies to the raw list, before PdfKinds; the log line below shows what
  // PdfKinds returned.
  auto kinds = PdfKinds(KindValues(req));
  logging::logf("▶️ ExportPDFHandler: account={} start={} end={} parislemler=[{}]", account, start, end,
                fmt::join(kinds, " "));
  auto scope = StatementAccountScope(authz::CallerMarketsOf(req.ctx));
  require_account(kPdfFailures([&] { return ScopeHasAccount(*deps.erp, scope, PdfAccountPattern(account)); }),
                  account);
  auto statement = kPdfFailures([&] { return GetStatementsPDF(*deps.erp, account, start, end, kinds, scope); });
  // Needs the statement read first: its belgeNos choose the documents whose details are fetched.
  auto details = kPdfFailures(
      [&] { return GetDetailsMapPDF(*deps.erp, statement.belgeNos, account, start, end, scope); });
  // Rendered sits inside the table, so a PdfError has become its own reply before the table's
  // catch-all row could word it. The renderer gets pointers to statement.rows and details, which
  // must stay alive until it returns.
  std::string bytes = kPdfFailures(
      [&] { return Rendered([&] { return RenderStatementPdf({account, start, end, &statement.rows, &details}); }); });
  write_pdf(res, std::move(bytes), "inline; filename=statement.pdf");
  logging::logf("✅ PDF üretimi tamam: {}", text::duration_text(std::chrono::steady_clock::now() - started));
}

void ExportStatementHeaderReportPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  require_claims(req);
  const auto started = std::chrono::steady_clock::now();
  std::string account = req.query("accountcode"), start = req.query("startdate"), end = req.query("enddate");
  auto kinds = SummaryKinds(KindValues(req));
  auto scope = StatementAccountScope(authz::CallerMarketsOf(req.ctx));
  require_account(kSummaryDataFailures([&] { return ScopeHasAccount(*deps.erp, scope, PdfAccountPattern(account)); }),
                  account);
  // The same read as the full document's, with the kinds taken from SummaryKinds; no details are
  // fetched, since the summary is drawn from the rows alone.
  auto statement = kSummaryDataFailures([&] {
    return GetStatementsPDF(*deps.erp, account, start, end, kinds, scope);
  });
  // Runs outside the failure table, whose single row covers database failures only.
  std::string bytes = Rendered([&] { return RenderStatementSummaryPdf(account, start, end, statement.rows); });
  write_pdf(res, std::move(bytes), "inline; filename=statement-header-report.pdf");
  logging::logf("✅ Header-only PDF üretimi tamamlandı ({})",
                text::duration_text(std::chrono::steady_clock::now() - started));
}

}  // namespace korvel::finance
