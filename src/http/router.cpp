/*
 * Compares each request path with the registered templates segment by segment and runs the first
 * route that fits both path and method. Templates are split once, at registration, and the request
 * path once per request. Redirects are decided before any route is tried. No lock guards the route
 * list, so registration must be over before several threads serve requests.
 */
#include "http/router.h"

#include "http/path_clean.h"
#include "http/reply.h"

#include <algorithm>

namespace korvel::http {
namespace {

// Stored templates need owning strings, while views into req.path are enough during one request.
// Empty segments are kept: "/a/" gives "", "a" and "".
template <typename S>
std::vector<S> split_segments(std::string_view path) {
  std::vector<S> out;
  size_t pos = 0;
  while (true) {
    size_t next = path.find('/', pos);
    out.emplace_back(path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  return out;
}

bool is_variable(std::string_view seg) { return seg.size() >= 2 && seg.front() == '{' && seg.back() == '}'; }

}  // namespace

void Router::handle(std::string path_template, std::vector<std::string> methods, Handler handler) {
  Route r;
  // Splitting comes first because the next line moves the template's text away.
  r.segments = split_segments<std::string>(path_template);
  r.path_template = std::move(path_template);
  r.methods = std::move(methods);
  r.handler = std::move(handler);
  routes_.push_back(std::move(r));
}

bool Router::match(const Route& route, const std::vector<std::string_view>& segments,
                   std::vector<std::pair<std::string, std::string>>& vars) {
  // Equal counts are required, so "/a" and "/a/" are different routes.
  if (route.segments.size() != segments.size()) return false;
  // A route that failed partway may have left its variables here.
  vars.clear();
  for (size_t i = 0; i < segments.size(); ++i) {
    const std::string& t = route.segments[i];
    if (is_variable(t)) {
      if (segments[i].empty()) return false;
      vars.emplace_back(t.substr(1, t.size() - 2), std::string(segments[i]));
    } else if (t != segments[i]) {
      return false;
    }
  }
  return true;
}

void Router::serve(Request& req, Response& res) const {
  std::string clean = clean_route_path(req.path);
  if (clean != req.path) {
    // The path was decoded, so it is encoded again: "/a b//c" redirects to "/a%20b/c".
    std::string location = escape_path(clean);
    if (!req.raw_query.empty()) {
      // The query goes back as received, except bytes no request line can
      // carry, which are percent-encoded so that none reaches a header.
      location += '?';
      for (unsigned char c : req.raw_query) {
        if (c < 0x20 || c == 0x7f) {
          location += '%';
          location += "0123456789ABCDEF"[c >> 4];
          location += "0123456789ABCDEF"[c & 15];
        } else {
          location += static_cast<char>(c);
        }
      }
    }
    res.headers.set("Location", location);
    res.status = 301;
    return;
  }
  auto segments = split_segments<std::string_view>(req.path);
  std::vector<std::pair<std::string, std::string>> vars;
  bool method_mismatch = false;
  for (const auto& route : routes_) {
    if (!match(route, segments, vars)) continue;
    // Methods compare exactly: a route listing only GET does not answer HEAD.
    if (std::find(route.methods.begin(), route.methods.end(), req.method) == route.methods.end()) {
      method_mismatch = true;
      continue;
    }
    req.ctx.route_template = route.path_template;
    req.ctx.path_vars = std::move(vars);
    route.handler(req, res);
    return;
  }
  if (method_mismatch) {
    res.status = 405;
    return;
  }
  // Calling an empty std::function would throw, hence the built-in reply.
  if (not_found_) {
    not_found_(req, res);
  } else {
    write_error(res, 404, "404 page not found");
  }
}

}  // namespace korvel::http
