/*
 * Answers front-end requests from files on disk. spaIndex turns the request path into a file below
 * uiRootDir, falls back to index.html when nothing exists there, so that client-side routes load
 * the page, and leaves the reply to serve_file. serve_file reads the whole file into memory, then
 * applies the date conditions and after them the range. ServeFrontendWithoutToken sits in front
 * and uses IsFrontendRequest to choose between two handlers; its /api prefix test and the one in
 * spaIndex must change together.
 */
#include "app/frontend.h"

#include "http/path_clean.h"
#include "http/reply.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

namespace korvel::app {
namespace fs = std::filesystem;
namespace {

std::string trim(const std::string& s) { return std::string(text::trim_space(s)); }

// The extension decides first, compared in lower case, so "LOGO.PNG" is image/png whatever it
// holds. The content is examined just when no table entry matches.
std::string content_type_for(const fs::path& file, std::string_view content) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".json", "application/json"},
      {".map", "application/json"},          {".svg", "image/svg+xml"},
      {".png", "image/png"},                 {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},               {".gif", "image/gif"},
      {".webp", "image/webp"},               {".avif", "image/avif"},
      {".ico", "image/vnd.microsoft.icon"},  {".woff", "font/woff"},
      {".woff2", "font/woff2"},              {".ttf", "font/ttf"},
      {".pdf", "application/pdf"},           {".wasm", "application/wasm"},
      {".xml", "text/xml; charset=utf-8"},   {".txt", "text/plain; charset=utf-8"},
  };
  for (auto& [e, t] : types)
    if (ext == e) return t;
  // Unknown extension: look at the first bytes.
  std::string_view head = content.substr(0, 512);
  auto starts = [&](std::string_view sig) { return head.starts_with(sig); };
  // Lower-casing and skipping leading blanks lets "\n <!DOCTYPE html>" count as HTML. The tag must
  // begin within these first 64 bytes.
  std::string lower(head.substr(0, 64));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto ltrim = lower.find_first_not_of(" \t\r\n");
  std::string_view l = ltrim == std::string::npos ? std::string_view{} : std::string_view(lower).substr(ltrim);
  if (l.starts_with("<!doctype html") || l.starts_with("<html")) return "text/html; charset=utf-8";
  // The signatures are compared with the untouched head, because the lower-cased copy would no
  // longer match "GIF89a" or "%PDF-".
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("%PDF-")) return "application/pdf";
  // Control bytes outside the listed ones mean binary. The unsigned char parameter matters: as
  // signed values, bytes from 0x80 up would be negative and UTF-8 text would look binary. An empty
  // file counts as plain text.
  bool binary = std::any_of(head.begin(), head.end(), [](unsigned char c) {
    return c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0x1b;
  });
  return binary ? "application/octet-stream" : "text/plain; charset=utf-8";
}

std::string http_date(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return buf;
}

// Tries the three date forms HTTP allows and reads the result as UTC. The whole string must be
// consumed, so trailing text, like an empty string, gives nullopt.
std::optional<std::time_t> parse_http_date(const std::string& s) {
  std::tm tm{};
  for (const char* f : {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %d %H:%M:%S %Y"}) {
    // A failed strptime may already have filled some fields, so each attempt starts from zero.
    tm = {};
    const char* end = strptime(s.c_str(), f, &tm);
    if (end && *end == '\0') return timegm(&tm);
  }
  return std::nullopt;
}

// One "bytes=a-b" range over size bytes; nullopt when absent or not a
// single range we honour; {size, size} marks an unsatisfiable range.
std::optional<std::pair<uint64_t, uint64_t>> single_range(const std::string& header, uint64_t size) {
  // A comma means several ranges; nullopt makes serve_file send the whole file instead.
  if (!header.starts_with("bytes=") || header.find(',') != std::string::npos) return std::nullopt;
  std::string ranges = trim(header.substr(6));
  auto dash = ranges.find('-');
  if (dash == std::string::npos) return std::nullopt;
  std::string a = trim(ranges.substr(0, dash)), b = trim(ranges.substr(dash + 1));
  auto digits = [](const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; };
  // Suffix form: "-500" asks for the last 500 bytes. With size 2000 that is {1500, 1999}; with
  // size 300, n is cut to 300 and the result is {0, 299}.
  if (a.empty()) {
    if (!digits(b)) return std::nullopt;
    uint64_t n = std::stoull(b);
    if (n == 0) return std::make_pair(size, size);
    n = std::min(n, size);
    return std::make_pair(size - n, size - 1);
  }
  if (!digits(a) || (!b.empty() && !digits(b))) return std::nullopt;
  uint64_t start = std::stoull(a);
  // Past this test size is at least 1, so size - 1 cannot wrap. For size 1000, "900-5000" is cut
  // to {900, 999}, while "1000-" is unsatisfiable.
  if (start >= size) return std::make_pair(size, size);
  uint64_t end = b.empty() ? size - 1 : std::min<uint64_t>(std::stoull(b), size - 1);
  // A reversed range such as "500-200" is ignored, not refused, and the whole file is sent.
  if (end < start) return std::nullopt;
  return std::make_pair(start, end);
}

}  // namespace

// The relative candidates depend on the working directory. The last return does not test for
// existence; without that directory, page requests end in the 404 of serve_file.
fs::path uiRootDir(const Settings& settings) {
  if (!settings.ui_dir.empty()) return settings.ui_dir;
  for (const char* candidate : {"../ui/dist", "./ui/dist"}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return candidate;
  }
  return "../ui/dist";
}

void serve_file(const http::Request& req, http::Response& res, const fs::path& file) {
  std::error_code ec;
  auto status = fs::status(file, ec);
  if (ec || !fs::is_regular_file(status)) {
    http::write_error(res, 404, "404 page not found");
    return;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    http::write_error(res, 500, "internal server error");
    return;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  std::string content = buf.str();

  auto ftime = fs::last_write_time(file, ec);
  std::time_t mtime = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(ftime));
  // Set before the conditions are tested, so that the 412 and 304 replies carry it too.
  res.headers.set("Last-Modified", http_date(mtime));

  if (auto ius = parse_http_date(req.headers.get("If-Unmodified-Since")); ius && mtime > *ius) {
    res.status = 412;
    return;
  }
  if (req.method == "GET" || req.method == "HEAD") {
    // Equality counts as unchanged: a client sends back the Last-Modified value it was given,
    // which equals mtime while the file stays the same.
    if (auto ims = parse_http_date(req.headers.get("If-Modified-Since")); ims && mtime <= *ims) {
      res.headers.erase("Content-Type");
      res.status = 304;
      return;
    }
  }
  res.headers.set("Content-Type", content_type_for(file, content));
  res.headers.set("Accept-Ranges", "bytes");

  std::string range = req.headers.get("Range");
  std::string if_range = req.headers.get("If-Range");
  if (!if_range.empty()) {
    // The range holds only if the client's partial copy has exactly this date. An entity tag does
    // not parse as a date and also drops the range, so the client gets the full file and cannot
    // join pieces of two versions.
    auto d = parse_http_date(if_range);
    if (!d || *d != mtime) range.clear();
  }
  if (!range.empty() && (req.method == "GET" || req.method == "HEAD")) {
    if (auto r = single_range(range, content.size())) {
      // The marker from single_range for an unsatisfiable range; a usable range starts below the
      // size.
      if (r->first == content.size()) {
        res.headers.set("Content-Range", fmt::format("bytes */{}", content.size()));
        http::write_error(res, 416, "invalid range: failed to overlap");
        return;
      }
      // Both ends are inclusive: {0, 99} of 1000 bytes gives "bytes 0-99/1000" and a body of 100
      // bytes, hence the + 1 below.
      res.headers.set("Content-Range", fmt::format("bytes {}-{}/{}", r->first, r->second, content.size()));
      res.status = 206;
      res.body = content.substr(r->first, r->second - r->first + 1);
      return;
    }
  }
  res.status = 200;
  res.body = std::move(content);
}

void spaIndex(const AppDeps& deps, http::Request& req, http::Response& res) {
  // A decoded NUL is no part of any file name; the operating system would
  // end the name there ("app.js%00.html" would open app.js and answer it
  // under the type of ".html").
  if (req.path.find('\0') != std::string::npos) {
    http::write_error(res, 404, "404 page not found");
    return;
  }
  fs::path root = uiRootDir(*deps.settings);
  std::error_code ec;
  // A logo in the working directory takes precedence over the one in the front-end directory.
  if (req.path == "/logo.png" && fs::exists("./logo.png", ec)) {
    serve_file(req, res, "./logo.png");
    return;
  }
  if (req.path.empty() || req.path.front() != '/') req.path = "/" + req.path;
  std::string clean = http::clean_path(req.path);
  if (clean == "/") clean = "index.html";
  // The prefix has no closing slash, so "/apix" gets 404 as well. Without this test an unknown API
  // path would be answered with index.html.
  if (clean.starts_with("/api")) {
    http::write_error(res, 404, "404 page not found");
    return;
  }
  // Sends the client to the directory form: "/shop/index.html" with query "x=1" goes to
  // "/shop/?x=1". This tests req.path and not clean, which already holds "index.html" for "/".
  if (req.path.ends_with("/index.html")) {
    std::string target =
        http::escape_path(req.path.substr(0, req.path.size() - std::string_view("index.html").size()));
    if (!req.raw_query.empty()) target += "?" + req.raw_query;
    res.headers.set("Location", target);
    res.status = 301;
    return;
  }
  // clean_path never climbs above the root, so the joined path stays
  // inside the front-end directory.
  fs::path full = root / fs::path(clean).relative_path();
  // A missing file is also reported through ec, so that one error is let through to the index.html
  // fallback below.
  auto st = fs::status(full, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    http::write_error(res, 500, "internal server error");
    return;
  }
  if (!fs::exists(st)) {
    serve_file(req, res, root / "index.html");
    return;
  }
  if (fs::is_directory(st)) {
    http::write_error(res, 403, "forbidden");
    return;
  }
  serve_file(req, res, full);
}

void mountSPA(http::Router& router, const AppDeps& deps) {
  http::Handler spa = bind_handler(deps, spaIndex);
  router.set_not_found(spa);
  router.handle("/", {"GET", "HEAD"}, spa);
}

bool IsFrontendRequest(const http::Request& req) {
  if (req.method != "GET" && req.method != "HEAD") return false;
  auto outside = [](std::string_view p) {
    // The same prefix test as spaIndex's 404 for API paths.
    if (p.starts_with("/api") || p == "/docs" || p.starts_with("/docs/")) return false;
    return p != "/healthz" && p != "/readyz" && p != "/metrics" && p != "/openapi.json";
  };
  // Both forms: the router redirects an unclean path to its clean form,
  // which must not turn a front-end request into an API one.
  std::string rooted = req.path.starts_with("/") ? req.path : "/" + req.path;
  // For example, "/app/../api/orders" passes as written, but its clean form begins with "/api", so
  // the request goes to the other handler.
  return outside(rooted) && outside(http::clean_path(rooted));
}

http::Handler ServeFrontendWithoutToken(http::Handler frontend, http::Handler next) {
  return [frontend = std::move(frontend), next = std::move(next)](http::Request& req, http::Response& res) {
    if (IsFrontendRequest(req)) frontend(req, res);
    else next(req, res);
  };
}

}  // namespace korvel::app
