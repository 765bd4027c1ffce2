#pragma once
// Routes requests by path template and method, in registration order.
//  - "{name}" in a template matches one non-empty path segment;
//  - a path that matches a route only with another method does not stop
//    the search; if no later route fits, the answer is 405 with no body;
//  - a path that is not in clean form is redirected (301) to its clean form;
//  - a path no route matches goes to the not-found handler.
// The matched template and the path variables are put into the request
// context for the handler and the route guard.
#include "http/message.h"

#include <string>
#include <vector>

namespace korvel::http {

class Router {
 public:
  void handle(std::string path_template, std::vector<std::string> methods, Handler handler);
  void set_not_found(Handler handler) { not_found_ = std::move(handler); }
  void serve(Request& req, Response& res) const;

  // The registered routes, in order (for diagnostics and tests).
  struct Route {
    std::string path_template;
    std::vector<std::string> segments;
    std::vector<std::string> methods;
    Handler handler;
  };
  const std::vector<Route>& routes() const { return routes_; }

 private:
  static bool match(const Route& route, const std::vector<std::string_view>& segments,
                    std::vector<std::pair<std::string, std::string>>& vars);
  std::vector<Route> routes_;
  Handler not_found_;
};

}  // namespace korvel::http
