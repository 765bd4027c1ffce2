#include "http/message.h"

#include <strings.h>

namespace korvel::http {
namespace {
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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
  erase(name);
  items_.emplace_back(std::string(name), std::move(value));
}
void Headers::add(std::string_view name, std::string value) { items_.emplace_back(std::string(name), std::move(value)); }
void Headers::erase(std::string_view name) {
  std::erase_if(items_, [&](const auto& kv) { return same_name(kv.first, name); });
}

std::optional<std::string> percent_decode(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view raw) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!raw.empty()) {
    auto amp = raw.find('&');
    std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view{} : raw.substr(amp + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    auto eq = pair.find('=');
    auto name = percent_decode(pair.substr(0, eq), true);
    auto value = percent_decode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
    if (!name || !value) continue;
    out.emplace_back(std::move(*name), std::move(*value));
  }
  return out;
}

std::string Request::query(std::string_view name) const {
  for (auto& [k, v] : parse_query(raw_query))
    if (k == name) return v;
  return {};
}

bool Request::has_query(std::string_view name) const {
  for (auto& kv : parse_query(raw_query))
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
  std::string_view t = r.target;
  auto q = t.find('?');
  std::string_view raw_path = t.substr(0, q);
  if (q != std::string_view::npos) r.raw_query = std::string(t.substr(q + 1));
  auto decoded = percent_decode(raw_path, false);
  r.path = decoded ? *decoded : std::string(raw_path);
  r.body = std::move(body);
  r.remote_addr = "127.0.0.1:0";
  return r;
}

}  // namespace korvel::http
