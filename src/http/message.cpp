/*
 * Holds the lookups on headers, query and path variables, and builds a Request from its parts.
 * Header names match without regard to case, while query and path names must match exactly. The
 * getters return the first match, or an empty string if there is none, so only the has functions
 * tell an empty value from an absent one.
 */
#include "http/message.h"

#include "base/url_text.h"

#include <strings.h>

namespace korvel::http {
namespace {
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

std::string Headers::get(std::string_view name) const {
  for (const auto& [k, v] : items_)
    if (same_name(k, name)) return v;
  return {};
}
bool Headers::has(std::string_view name) const {
  for (const auto& kv : items_)
    if (same_name(kv.first, name)) return true;
  return false;
}
void Headers::set(std::string_view name, std::string value) {
  // Removes every entry of that name first, so set leaves exactly one, whereas add keeps
  // duplicates.
  erase(name);
  items_.emplace_back(std::string(name), std::move(value));
}
void Headers::add(std::string_view name, std::string value) { items_.emplace_back(std::string(name), std::move(value)); }
void Headers::erase(std::string_view name) {
  std::erase_if(items_, [&](const auto& kv) { return same_name(kv.first, name); });
}

std::string Request::query(std::string_view name) const {
  // The raw query is parsed anew on each call.
  for (auto& [k, v] : text::parse_query(raw_query))
    if (k == name) return v;
  return {};
}

bool Request::has_query(std::string_view name) const {
  for (auto& kv : text::parse_query(raw_query))
    if (kv.first == name) return true;
  return false;
}

std::string Request::var(std::string_view name) const {
  for (const auto& [k, v] : ctx.path_vars)
    if (k == name) return v;
  return {};
}

Request make_request(std::string method, std::string target, std::string body) {
  Request r;
  r.method = std::move(method);
  r.target = std::move(target);
  // Views r.target because the parameter has been moved from.
  std::string_view t = r.target;
  auto q = t.find('?');
  std::string_view raw_path = t.substr(0, q);
  if (q != std::string_view::npos) r.raw_query = std::string(t.substr(q + 1));
  auto decoded = text::percent_decode(raw_path, false);
  // A path that cannot be decoded is kept in its raw form.
  r.path = decoded ? *decoded : std::string(raw_path);
  r.body = std::move(body);
  r.remote_addr = "127.0.0.1:0";
  return r;
}

}  // namespace korvel::http
