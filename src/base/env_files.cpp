/*
 * Parses name=value text into a map, copies the maps of two files into the process environment and
 * reads settings back from there. The getters see file values only after load_env_files has run.
 * Since setenv may not run alongside getenv in another thread, loading belongs before such threads
 * start.
 */
#include "base/env_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korvel::base {
namespace {

std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::string unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '\'' ) {
    auto end = v.find('\'', 1);
    // Text after the closing quote is dropped and backslashes stay as they are. Without a closing
    // quote the value falls through to the unquoted rule and keeps its opening quote.
    if (end != std::string_view::npos) return std::string(v.substr(1, end - 1));
  }
  if (v.size() >= 2 && v.front() == '"') {
    std::string out;
    for (size_t i = 1; i < v.size(); ++i) {
      char c = v[i];
      if (c == '"') return out;
      if (c == '\\' && i + 1 < v.size()) {
        char n = v[++i];
        out.push_back(n == 'n' ? '\n' : n == 't' ? '\t' : n);
        continue;
      }
      out.push_back(c);
    }
    return out;  // unterminated quote: take the rest as it stands
  }
  // The space is part of the marker: a#b # note gives a#b.
  auto hash = v.find(" #");
  if (hash != std::string_view::npos) v = v.substr(0, hash);
  return std::string(trim(v));
}

}  // namespace

std::map<std::string, std::string> parse_env_text(std::string_view text) {
  std::map<std::string, std::string> values;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("export ")) line = trim(line.substr(7));
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string name(trim(line.substr(0, eq)));
    if (name.empty()) continue;
    // Within one file the last line for a name wins, unlike between the files, where the first
    // value set stays.
    values[name] = unquote(trim(line.substr(eq + 1)));
  }
  return values;
}

std::optional<std::map<std::string, std::string>> parse_env_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return parse_env_text(text.str());
}

bool load_env_files(const std::filesystem::path& dir) {
  auto main_file = parse_env_file(dir / ".env");
  if (!main_file) return false;
  auto apply = [](const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), /*overwrite=*/0);
  };
  apply(*main_file);
  if (auto mail = parse_env_file(dir / "mail.env")) {
    apply(*mail);
    return true;
  }
  // The values of ".env" are already set at this point; false says that "mail.env" could not be
  // read.
  return false;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

long env_positive(const char* name, long fallback) {
  std::string v = env(name);
  if (v.empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  // The whole text must be a number: "10s", "0" and "-5" all give the fallback.
  return (end && *end == '\0' && n > 0) ? n : fallback;
}

}  // namespace korvel::base
