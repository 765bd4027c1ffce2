#pragma once
// The statement routes: GET /api/statements, GET /api/statements/{id}/details,
// and the two documents GET /api/export-pdf and
// GET /api/exportstamentheaderreport-pdf. A caller who is not an
// administrator reads only accounts of the caller's markets; another
// account answers 404 "Cari bulunamadı".
#include "deps/app_deps.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::finance {

// All values of a repeatable query parameter, in order.
std::vector<std::string> QueryValues(const http::Request& req, std::string_view name);

void GetStatementHeadersHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetStatementDetailsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void ExportPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void ExportStatementHeaderReportPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::finance
