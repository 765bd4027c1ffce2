#pragma once
// Reads PDFs the way users' tools do: poppler's pdfinfo, pdftotext and
// pdffonts on a temporary file, and pdftoppm for a look at a page. Also
// prepares a working directory with the files the documents read.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvel::testing {

inline std::string run_command(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

// A PDF written to a temporary file for the poppler tools; removed with the object.
class PdfFile {
 public:
  explicit PdfFile(const std::string& bytes) {
    path_ = std::filesystem::temp_directory_path() / ("korvel-test-" + std::to_string(getpid()) + "-" +
                                                      std::to_string(counter()++) + ".pdf");
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~PdfFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

  std::string info() const { return run_command("pdfinfo " + path_.string() + " 2>&1"); }
  int pages() const {
    auto s = info();
    auto pos = s.find("Pages:");
    return pos == std::string::npos ? -1 : std::stoi(s.substr(pos + 6));
  }
  // The text of one page (1-based), or of all pages with page 0.
  std::string text(int page = 0) const {
    std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return run_command("pdftotext -enc UTF-8" + range + " " + path_.string() + " - 2>&1");
  }
  // The text of every page, one string per page (pdftotext ends each page
  // with a form feed).
  std::vector<std::string> page_texts() const {
    std::vector<std::string> out;
    std::string all = text();
    size_t start = 0;
    for (size_t pos; (pos = all.find('\f', start)) != std::string::npos; start = pos + 1)
      out.push_back(all.substr(start, pos - start));
    return out;
  }
  std::string fonts() const { return run_command("pdffonts " + path_.string() + " 2>&1"); }
  // Renders one page to out (PNG) for a look; returns the file written.
  std::string render_png(int page, const std::string& out_prefix) const {
    run_command("pdftoppm -png -r 80 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                path_.string() + " " + out_prefix + " 2>&1");
    return out_prefix + ".png";
  }

 private:
  static int& counter() {
    static int c = 0;
    return c;
  }
  std::filesystem::path path_;
};

// Debian's DejaVu fonts (fonts-dejavu-core).
inline std::string dejavu(const char* file) { return std::string("/usr/share/fonts/truetype/dejavu/") + file; }

// The repository's demo logo.
inline std::string demo_logo() { return std::string(KORVEL_SOURCE_DIR) + "/public/Varne-Tekstil-A.s-Logolu.jpeg"; }

// Makes dir a working directory for the service's documents: fonts/ with the
// two DejaVu fonts and public/ with the logo.
inline void provide_document_files(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "fonts");
  fs::create_directories(dir / "public");
  auto link = [](const fs::path& target, const fs::path& at) {
    std::error_code ec;
    if (!fs::exists(at)) fs::create_symlink(target, at, ec);
  };
  link(dejavu("DejaVuSans.ttf"), dir / "fonts/DejaVuSans.ttf");
  link(dejavu("DejaVuSans-Bold.ttf"), dir / "fonts/DejaVuSans-Bold.ttf");
  link(demo_logo(), dir / "public/Varne-Tekstil-A.s-Logolu.jpeg");
}

}  // namespace korvel::testing

