#include "app/api_docs.h"

#include "app/frontend.h"
#include "http/path_clean.h"
#include "http/reply.h"

namespace korvel::app {
namespace fs = std::filesystem;

fs::path docsRootDir(const Settings& settings) {
  if (!settings.docs_dir.empty()) return settings.docs_dir;
  static const fs::path beside_binary = [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::current_path(ec) : exe.parent_path()) / "docs-ui";
  }();
  return beside_binary;
}

void ServeDocs(const AppDeps& deps, const http::Request& req, http::Response& res) {
  std::string_view rest = std::string_view(req.path).substr(std::string_view("/docs").size());
  // A NUL would end the file name for the operating system and serve one
  // file under another's type.
  if (rest.find('\0') != std::string_view::npos) return http::write_error(res, 404, "404 page not found");
  // Cleaned as a rooted path, so ".." cannot climb out of the directory.
  std::string clean = http::clean_path("/" + std::string(rest));
  if (clean == "/") clean = "/index.html";
  serve_file(req, res, docsRootDir(*deps.settings) / fs::path(clean).relative_path());
}

}  // namespace korvel::app
