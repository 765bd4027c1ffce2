#pragma once
// Hosting of the built single-page front-end: existing files are served as
// they are, other page paths get index.html, and API paths without a route
// get 404.
#include "deps/app_deps.h"
#include "http/message.h"
#include "http/router.h"

#include <filesystem>

namespace korvel::app {

// The UI_DIR setting when given, else the first existing of ../ui/dist and
// ./ui/dist, else ../ui/dist.
std::filesystem::path uiRootDir(const Settings& settings);

void spaIndex(const AppDeps& deps, http::Request& req, http::Response& res);

// Installs spaIndex as the router's not-found handler and for GET and
// HEAD "/".
void mountSPA(http::Router& router, const AppDeps& deps);

// Whether a request asks for the front-end's files: GET or HEAD, with both
// its path and its cleaned path outside /api, /docs and the endpoints
// /healthz, /readyz, /metrics and /openapi.json.
bool IsFrontendRequest(const http::Request& req);

// Hands front-end requests to `frontend` (the router, which ends in
// spaIndex) and every other request to `next` (the bearer check and the
// request logger). A browser's navigation carries no token, so the page
// must load without one; its files leave no activity entry, like the ops
// endpoints. API routes stay behind the bearer check as they are.
http::Handler ServeFrontendWithoutToken(http::Handler frontend, http::Handler next);

// Serves one file with content type, Last-Modified, conditional and range
// requests. Missing file: 404 "404 page not found".
void serve_file(const http::Request& req, http::Response& res, const std::filesystem::path& file);

}  // namespace korvel::app
