#include "auditlog/activity_spool.h"

#include "base/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

namespace korvel::auditlog {
namespace {

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The position of the byte after the file's last line break: a line that a
// killed process left half written is cut off there.
uint64_t end_of_last_line(int fd, uint64_t size) {
  char buf[4096];
  uint64_t end = size;
  while (end > 0) {
    uint64_t from = end > sizeof buf ? end - sizeof buf : 0;
    ssize_t n = ::pread(fd, buf, end - from, static_cast<off_t>(from));
    if (n <= 0) return 0;
    for (ssize_t i = n - 1; i >= 0; --i)
      if (buf[i] == '\n') return from + static_cast<uint64_t>(i) + 1;
    end = from;
  }
  return 0;
}

}  // namespace

ActivitySpool::ActivitySpool(SpoolOptions options) : options_(std::move(options)) {
  if (options_.dir.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(options_.dir, ec);
  file_ = options_.dir / "activity.spool";
  position_file_ = options_.dir / "activity.spool.position";
  int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    logging::logf("⚠️ activity spool {} cannot be opened ({}): entries the database cannot take are lost",
                  file_.string(), std::strerror(errno));
    return;
  }
  // Two processes appending to and replaying one file would store entries
  // twice or out of order: the first one keeps it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    logging::logf("⚠️ activity spool {} is in use by another process: this one runs without a spool", file_.string());
    ::close(fd);
    return;
  }
  fd_ = fd;
  struct stat st {};
  ::fstat(fd_, &st);
  size_ = static_cast<uint64_t>(st.st_size);
  if (uint64_t whole = end_of_last_line(fd_, size_); whole != size_) {
    if (::ftruncate(fd_, static_cast<off_t>(whole)) == 0) size_ = whole;
  }
  std::ifstream position(position_file_);
  if (!(position >> done_) || done_ > size_) done_ = 0;  // no position: replay all (stored rows are skipped)
  if (pending())
    logging::logf("🗂️ activity spool holds {} bytes of entries from an earlier run: written once the database answers",
                  size_ - done_);
}

ActivitySpool::~ActivitySpool() {
  if (fd_ >= 0) ::close(fd_);
}

size_t ActivitySpool::Append(const std::vector<ActivityRow>& rows, size_t from) {
  if (from >= rows.size()) return 0;
  if (!enabled()) return rows.size() - from;
  std::string data;
  size_t taken = from;
  for (; taken < rows.size(); ++taken) {
    std::string line = JsonRecord(rows[taken]);
    if (size_ + data.size() + line.size() + 1 > options_.max_bytes) break;
    data += line;
    data.push_back('\n');
  }
  if (data.empty()) return rows.size() - from;
  if (!write_all(fd_, data)) {
    // A partly written line is cut off again at the next start; the rows
    // of this call count as lost.
    logging::logf("❌ activity spool write error: {}", std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
    return rows.size() - from;
  }
  size_ += data.size();
  return rows.size() - taken;
}

ActivitySpool::Chunk ActivitySpool::Read(size_t max, uint64_t from, uint64_t until) const {
  Chunk chunk;
  chunk.end = from;
  if (!enabled() || from >= until) return chunk;
  std::string buf;
  size_t want = 1 << 20;
  while (chunk.rows.size() + chunk.unreadable < max && chunk.end < until) {
    buf.resize(static_cast<size_t>(std::min<uint64_t>(want, until - chunk.end)));
    ssize_t n = ::pread(fd_, buf.data(), buf.size(), static_cast<off_t>(chunk.end));
    if (n <= 0) break;
    std::string_view data(buf.data(), static_cast<size_t>(n));
    size_t start = 0, consumed = 0;
    for (size_t nl; chunk.rows.size() + chunk.unreadable < max && (nl = data.find('\n', start)) != std::string_view::npos;
         start = nl + 1) {
      if (auto row = RowFromJsonRecord(data.substr(start, nl - start))) chunk.rows.push_back(std::move(*row));
      else ++chunk.unreadable;
      consumed = nl + 1;
    }
    if (consumed == 0) want *= 2;  // one line longer than the buffer
    chunk.end += consumed;
  }
  return chunk;
}

void ActivitySpool::Done(uint64_t end) {
  if (!enabled() || end <= done_) return;
  done_ = std::min(end, size_);
  if (done_ < size_) return save_position();
  // All stored. The position goes first: a stop between the two steps then
  // replays the file again, and the rows already stored are skipped.
  std::error_code ec;
  std::filesystem::remove(position_file_, ec);
  if (::ftruncate(fd_, 0) == 0) size_ = done_ = 0;
  else save_position();
}

void ActivitySpool::save_position() {
  auto tmp = position_file_;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << done_ << '\n';
  }
  std::error_code ec;
  std::filesystem::rename(tmp, position_file_, ec);
}

}  // namespace korvel::auditlog
