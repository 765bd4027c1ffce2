#include "base/log.h"

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::logging {
namespace {

// Lines are handed to one writer thread, which writes whatever has gathered
// with one system call per stream. A request therefore never waits for the
// terminal or the log file, and lines keep their order.
class Writer {
 public:
  static Writer& instance() {
    static Writer* w = [] {
      auto* p = new Writer();  // lives until the process ends
      std::atexit([] { instance().flush(); });
      return p;
    }();
    return *w;
  }

  void push(Stream s, std::string text) {
    std::unique_lock lock(mutex_);
    // A stalled reader of the log slows producers down instead of letting
    // the backlog grow without bound.
    room_.wait(lock, [&] { return pending_.size() < kMaxPending; });
    // The writer drains everything it finds, so it needs waking only when
    // it may be asleep on an empty list.
    bool wake = pending_.empty();
    pending_.emplace_back(s, std::move(text));
    ++pushed_;
    if (wake) ready_.notify_one();
  }

  void flush() {
    std::unique_lock lock(mutex_);
    uint64_t target = pushed_;
    done_.wait_for(lock, std::chrono::seconds(5), [&] { return written_ >= target; });
  }

 private:
  static constexpr size_t kMaxPending = 100000;
  static constexpr std::chrono::milliseconds kGather{2};

  Writer() { std::thread([this] { run(); }).detach(); }

  void run() {
    std::vector<std::pair<Stream, std::string>> batch;
    std::string err, out;
    while (true) {
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !pending_.empty(); });
        // A request writes several lines in quick succession: waiting a
        // moment for the rest turns a wake-up and a write per line into one
        // per burst. Not while producers may be waiting for room.
        if (pending_.size() < kMaxPending / 2) {
          lock.unlock();
          std::this_thread::sleep_for(kGather);
          lock.lock();
        }
        batch.swap(pending_);
      }
      room_.notify_all();
      err.clear();
      out.clear();
      for (auto& [s, text] : batch) (s == Stream::Err ? err : out) += text;
      if (!err.empty()) std::fwrite(err.data(), 1, err.size(), stderr);
      if (!out.empty()) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
      }
      {
        std::lock_guard lock(mutex_);
        written_ += batch.size();
      }
      done_.notify_all();
      batch.clear();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_, room_, done_;
  std::vector<std::pair<Stream, std::string>> pending_;
  uint64_t pushed_ = 0, written_ = 0;
};

std::mutex g_sink_mutex;
Sink g_sink;

std::string date_prefix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return buf;
}

bool to_sink(Stream s, std::string_view message) {
  std::lock_guard lock(g_sink_mutex);
  if (!g_sink) return false;
  g_sink(s, message);
  return true;
}

std::atomic<Level> g_level{Level::debug};

// The debug details are marked by their kind: a leading 🧪 or 🔎, or a
// "[DEBUG]" tag right after the line's emoji.
bool is_debug_line(std::string_view message) {
  if (message.starts_with("🧪") || message.starts_with("🔎")) return true;
  auto blank = message.find(' ');
  return blank != std::string_view::npos && blank <= 8 && message.substr(blank + 1).starts_with("[DEBUG]");
}

bool has_control(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

void write_err(std::string_view message) {
  if (to_sink(Stream::Err, message)) return;
  std::string text = date_prefix();
  text.append(message);
  text.push_back('\n');
  Writer::instance().push(Stream::Err, std::move(text));
}

}  // namespace

void set_level(Level level) { g_level.store(level, std::memory_order_relaxed); }
Level level() { return g_level.load(std::memory_order_relaxed); }

std::optional<Level> parse_level(std::string_view name) {
  if (name == "debug") return Level::debug;
  if (name == "info") return Level::info;
  return std::nullopt;
}

bool debug_enabled() { return level() == Level::debug; }

std::string escaped(std::string_view s) {
  if (!has_control(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (unsigned char c : s) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
        else out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string cut(std::string_view s, size_t max) {
  if (s.size() <= max) return std::string(s);
  size_t keep = max;
  // Never split a UTF-8 sequence: back up over continuation bytes.
  while (keep > 0 && (static_cast<unsigned char>(s[keep]) & 0xC0) == 0x80) --keep;
  return fmt::format("{}…[+{} bytes]", s.substr(0, keep), s.size() - keep);
}

void line(std::string_view message) {
  if (!debug_enabled() && is_debug_line(message)) return;
  // Cut once: the cut line with its marker is longer than the limit again.
  std::string kept;
  if (message.size() > kMaxLineBytes) message = kept = cut(message, kMaxLineBytes);
  if (has_control(message)) return write_err(escaped(message));
  write_err(message);
}

void lines(std::string_view text) { write_err(text); }

void out(std::string_view message) {
  if (!debug_enabled() && is_debug_line(message)) return;
  std::string kept;
  if (message.size() > kMaxLineBytes) message = kept = cut(message, kMaxLineBytes);
  std::string text = has_control(message) ? escaped(message) : std::string(message);
  if (to_sink(Stream::Out, text)) return;
  text.push_back('\n');
  Writer::instance().push(Stream::Out, std::move(text));
}

void debug(std::string_view message) {
  if (debug_enabled()) line(message);
}

void flush() { Writer::instance().flush(); }

void set_sink_for_tests(Sink sink) {
  std::lock_guard lock(g_sink_mutex);
  g_sink = std::move(sink);
}

void LogError(std::string_view scope, std::string_view error) { logf("[{}] {}", scope, error); }

}  // namespace korvel::logging
