#pragma once
// Where activity entries wait while the database cannot take them: one
// append-only file of JSON records, one per line, in a directory of its
// own. Entries are replayed from the front, in order, once the database
// answers again; the replay position is kept in a small file beside it, so
// the spool survives a restart (or a kill) of the service. The file is
// emptied only when everything in it has been stored.
#include "auditlog/activity_rows.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel::auditlog {

struct SpoolOptions {
  std::filesystem::path dir;                 // empty: no spool
  uint64_t max_bytes = 256ull * 1024 * 1024;  // the file's size limit
};

class ActivitySpool {
 public:
  // Opens (and creates) the spool. An unusable directory, or a spool that
  // another running instance holds, leaves it disabled with a log line.
  explicit ActivitySpool(SpoolOptions options);
  ~ActivitySpool();
  ActivitySpool(const ActivitySpool&) = delete;
  ActivitySpool& operator=(const ActivitySpool&) = delete;

  bool enabled() const { return fd_ >= 0; }
  // Whether rows wait in the file.
  bool pending() const { return enabled() && done_ < size_; }
  uint64_t size() const { return size_; }

  // Appends rows[from..]; returns how many did not fit under the limit
  // (or could not be written), and are lost.
  size_t Append(const std::vector<ActivityRow>& rows, size_t from = 0);

  struct Chunk {
    std::vector<ActivityRow> rows;
    uint64_t end = 0;       // file position after the chunk
    size_t unreadable = 0;  // lines that held no record (lost)
  };
  // Up to max rows from the replay position.
  Chunk Read(size_t max) const { return Read(max, done_, size_); }
  // Up to max rows of the bytes [from, until), which must lie between the
  // replay position and the end of the file as they were when asked for.
  // Appending goes on meanwhile, and only Done cuts the file, so a replay
  // can read without holding the lock its appenders take.
  Chunk Read(size_t max, uint64_t from, uint64_t until) const;
  uint64_t position() const { return done_; }
  // Everything before end is in the table. Once that is the whole file,
  // the file is emptied.
  void Done(uint64_t end);

 private:
  void save_position();

  SpoolOptions options_;
  std::filesystem::path file_, position_file_;
  int fd_ = -1;
  uint64_t size_ = 0;  // bytes in the file
  uint64_t done_ = 0;  // bytes already replayed
};

}  // namespace korvel::auditlog
