#pragma once
// The interactive API page: GET /docs and /docs/<file> serve the files of
// the docs directory (Swagger UI and the page that points it at
// /openapi.json). Answered by the ops layer, before the bearer check and
// the request logger, when DOCS_ENABLED is on.
#include "deps/app_deps.h"
#include "http/message.h"

#include <filesystem>

namespace korvel::app {

// DOCS_DIR when given, else docs-ui beside the running binary (where the
// build puts it).
std::filesystem::path docsRootDir(const Settings& settings);

// /docs and /docs/ are the page itself; a missing file, a directory or a
// path that would leave the directory is 404 "404 page not found".
void ServeDocs(const AppDeps& deps, const http::Request& req, http::Response& res);

}  // namespace korvel::app
