/*
 * Keeps named counters and histograms in one mutex-guarded registry and renders them, together
 * with values read from registered callbacks, as Prometheus text. A family comes into being at its
 * first inc(), observe() or provider registration, and each label set within it is a separate
 * series. render() writes the stored families and copies the callbacks under the lock, then runs
 * the callbacks once it is released. ScopedTimer feeds observe() with the time between its
 * construction and destruction.
 */
#include "base/metrics.h"

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <mutex>

namespace korvel::metrics {
namespace {

// Upper bounds in seconds, which must stay ascending: observe() stops at the first bound that fits
// and render() adds up from the left, so an entry out of order would break both.
constexpr std::array kBuckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0, 30.0};

// Counter and Histogram are kept here; the provided kinds are read from
// their owner at each rendering.
enum class Kind { Counter, Histogram, Gauge, ProvidedCounter };

bool provided(Kind kind) { return kind == Kind::Gauge || kind == Kind::ProvidedCounter; }

struct Histogram {
  std::array<uint64_t, kBuckets.size()> counts{};  // per bucket, not cumulative
  uint64_t count = 0;
  double sum = 0;
};

// render() picks the member to read by kind: counters, histograms, or read for the provided kinds.
struct Family {
  Kind kind;
  std::string help;
  std::map<Labels, double> counters;
  std::map<Labels, Histogram> histograms;
  std::function<std::vector<Sample>()> read;  // provided kinds
};

struct Registry {
  std::mutex mu;
  // The transparent comparator lets find() take a string_view without building a string, and the
  // map's order makes render() list stored families by name.
  std::map<std::string, Family, std::less<>> families;
};

Registry& registry() {
  static Registry* r = new Registry;  // lives until exit, past static destructors
  return *r;
}

// The first call for a name fixes its kind and help; later calls get that family as it is,
// whatever they pass. The caller must hold the registry's lock, also while using the returned
// reference.
Family& family(Registry& r, std::string_view name, std::string_view help, Kind kind) {
  auto it = r.families.find(name);
  if (it == r.families.end()) it = r.families.emplace(std::string(name), Family{kind, std::string(help), {}, {}, {}}).first;
  return it->second;
}

std::string number(double v) {
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (std::isnan(v)) return "NaN";
  return fmt::format("{}", v);
}

// extra carries the le label of a histogram bucket and goes last; with no labels at all the braces
// are left out.
void append_labels(std::string& out, const Labels& labels, const std::pair<std::string, std::string>* extra = nullptr) {
  if (labels.empty() && !extra) return;
  out.push_back('{');
  bool first = true;
  auto one = [&](const std::string& k, const std::string& v) {
    if (!first) out.push_back(',');
    first = false;
    out += k;
    out += "=\"";
    out += escape_label(v);
    out.push_back('"');
  };
  for (const auto& [k, v] : labels) one(k, v);
  if (extra) one(extra->first, extra->second);
  out.push_back('}');
}

std::string escape_help(std::string_view help) {
  std::string out;
  for (char c : help) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

}  // namespace

std::string escape_label(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

void inc(std::string_view name, std::string_view help, const Labels& labels, double by) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  family(r, name, help, Kind::Counter).counters[labels] += by;
}

void observe(std::string_view name, std::string_view help, const Labels& labels, double seconds) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  auto& h = family(r, name, help, Kind::Histogram).histograms[labels];
  for (size_t i = 0; i < kBuckets.size(); ++i) {
    if (seconds <= kBuckets[i]) {
      ++h.counts[i];
      break;
    }
  }
  // A value above 30 lands in no bucket and is counted only here, which is why render() takes the
  // +Inf line from count.
  ++h.count;
  h.sum += seconds;
}

static void provide(std::string_view name, std::string_view help, Kind kind,
                    std::function<std::vector<Sample>()> read) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  auto& f = family(r, name, help, kind);
  // Registering a provider again replaces its callback but keeps the first help text.
  f.read = std::move(read);
}

void gauge_provider(std::string_view name, std::string_view help, std::function<std::vector<Sample>()> read) {
  provide(name, help, Kind::Gauge, std::move(read));
}

void counter_provider(std::string_view name, std::string_view help, std::function<std::vector<Sample>()> read) {
  provide(name, help, Kind::ProvidedCounter, std::move(read));
}

std::string render() {
  // Providers are read outside the lock: a provider may take locks of its own.
  struct Provided {
    std::string name, help;
    Kind kind;
    std::function<std::vector<Sample>()> read;
  };
  std::vector<Provided> providers;
  std::string out;
  {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    for (const auto& [name, f] : r.families) {
      if (provided(f.kind)) {
        // The callback is copied so that it can run after the lock is released, even if the
        // family's own is replaced meanwhile.
        providers.push_back({name, f.help, f.kind, f.read});
        continue;
      }
      out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, escape_help(f.help), name,
                         f.kind == Kind::Counter ? "counter" : "histogram");
      if (f.kind == Kind::Counter) {
        for (const auto& [labels, v] : f.counters) {
          out += name;
          append_labels(out, labels);
          out += " " + number(v) + "\n";
        }
        continue;
      }
      for (const auto& [labels, h] : f.histograms) {
        // Stored counts become running totals: observations of 0.003, 0.02 and 40 give 1 at 0.005
        // and 0.01, 2 from 0.025 to 30, and 3 at +Inf.
        uint64_t cumulative = 0;
        for (size_t i = 0; i <= kBuckets.size(); ++i) {
          cumulative += i < kBuckets.size() ? h.counts[i] : 0;
          std::pair<std::string, std::string> le{"le", i < kBuckets.size() ? number(kBuckets[i]) : "+Inf"};
          out += name + "_bucket";
          append_labels(out, labels, &le);
          out += " " + std::to_string(i < kBuckets.size() ? cumulative : h.count) + "\n";
        }
        out += name + "_sum";
        append_labels(out, labels);
        out += " " + number(h.sum) + "\n";
        out += name + "_count";
        append_labels(out, labels);
        out += " " + std::to_string(h.count) + "\n";
      }
    }
  }
  for (const auto& p : providers) {
    out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", p.name, escape_help(p.help), p.name,
                       p.kind == Kind::Gauge ? "gauge" : "counter");
    if (!p.read) continue;
    for (const auto& s : p.read()) {
      out += p.name;
      append_labels(out, s.labels);
      out += " " + number(s.value) + "\n";
    }
  }
  return out;
}

ScopedTimer::ScopedTimer(std::string_view name, std::string_view help, Labels labels)
    : name_(name), help_(help), labels_(std::move(labels)), started_(std::chrono::steady_clock::now()) {}

// Runs on leaving the scope by an exception as well, so failed work is timed too.
ScopedTimer::~ScopedTimer() {
  observe(name_, help_, labels_, std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
}

// Provider registrations are dropped too, so a test that needs them must register them again.
void reset_for_tests() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.families.clear();
}

}  // namespace korvel::metrics
