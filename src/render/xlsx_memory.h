#pragma once
// libxlsxwriter writes a workbook only to a named file; an anonymous
// in-memory file (memfd) gives it a name under /proc/self/fd without
// touching the disk or leaving anything behind, and the bytes are read back.
#include <string>

namespace korvel::render {

class MemoryFile {
 public:
  MemoryFile();  // throws std::runtime_error
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // A path that opens this file.
  const std::string& path() const { return path_; }
  // Everything written to it so far. Throws std::runtime_error.
  std::string contents() const;

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace korvel::render
