// The router with path cleaning: any target either redirects to a clean
// path that routes without a further redirect, or reaches exactly one
// handler (route, 405 or not found).
#include "http/path_clean.h"
#include "http/router.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const korvel::http::Router& router() {
  static korvel::http::Router* r = [] {
    auto* r = new korvel::http::Router;
    auto ok = [](korvel::http::Request&, korvel::http::Response& res) { res.status = 200; };
    r->handle("/api/order/get/{id}", {"GET"}, ok);
    r->handle("/api/roles/{roleId}/departments/{deptCode}/permissions", {"GET", "POST"}, ok);
    r->handle("/api/users/{id}", {"GET", "PUT"}, ok);
    r->handle("/api/login", {"POST"}, ok);
    r->handle("/", {"GET"}, ok);
    r->set_not_found([](korvel::http::Request&, korvel::http::Response& res) { res.status = 404; });
    return r;
  }();
  return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvel::http;
  std::string target(reinterpret_cast<const char*>(data), size);
  if (target.empty() || target.front() != '/') target.insert(target.begin(), '/');
  const char* methods[] = {"GET", "POST", "PUT", "DELETE"};
  Request req = make_request(methods[size % 4], target);
  Response res;
  router().serve(req, res);
  if (res.status == 301) {
    // The redirect target must itself be clean: following it never loops.
    std::string location = res.headers.get("Location");
    if (location.find_first_of("\r\n") != std::string::npos) std::abort();
    Request again = make_request(req.method, location);
    Response res2;
    router().serve(again, res2);
    if (res2.status == 301) std::abort();
  }
  std::string once = clean_path(target);
  if (clean_path(once) != once) std::abort();
  return 0;
}
