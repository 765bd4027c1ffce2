#pragma once
// Every API route, declared once: path template, method, permission module
// and action, and the handler. InitRoutes binds them in this order.
#include "deps/app_deps.h"

#include <span>
#include <string_view>

namespace korvel::app {

struct RouteRow {
  std::string_view path;
  std::string_view method;
  std::string_view module;
  std::string_view action;
  std::string_view handler_name;
  RouteHandler handler;  // nullptr: not built yet, answers 501
  bool is_public = false;  // login, refresh, logout and the reset link: no bearer or permission chain
};

std::span<const RouteRow> route_table();

}  // namespace korvel::app
