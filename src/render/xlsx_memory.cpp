/*
 * Backs a named path with an anonymous memory file: the constructor creates the descriptor and
 * derives the path from it, a writer fills the file through that path, and contents() copies the
 * bytes out while the descriptor is still open.
 */
#include "render/xlsx_memory.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace korvel::render {

MemoryFile::MemoryFile() {
  fd_ = memfd_create("korvel-xlsx", MFD_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) close(fd_);
}

std::string MemoryFile::contents() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) throw std::runtime_error(std::string("fstat: ") + std::strerror(errno));
  std::string out(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < out.size()) {
    // pread takes its own offset, so the descriptor's position doesn't matter; a short read just
    // loops again.
    ssize_t n = pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::string("read: ") + (n < 0 ? std::strerror(errno) : "short file"));
    done += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace korvel::render
