#pragma once
// Process-wide metrics in the Prometheus text exposition format (version
// 0.0.4). Any layer may count or time something; GET /metrics renders it.
//
//   metrics::inc("korvel_http_requests_total", "Requests answered.",
//                {{"route", tmpl}, {"method", m}, {"status", "200"}});
//   metrics::observe("korvel_pdf_render_seconds", "PDF rendering time.", {{"document", "order_form"}}, 0.12);
//   metrics::gauge_provider("korvel_db_connections", "Pool connections.", [] { return samples; });
//   metrics::counter_provider("korvel_x_dropped_total", "Entries dropped.", [] { return samples; });
//
// A metric's name, help and kind are fixed by its first use. Labels are
// written in the order given; the same name must always get the same label
// names. Everything is guarded by one mutex: updates are a map look-up and
// an addition, far below the cost of the requests they describe.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::metrics {

using Labels = std::vector<std::pair<std::string, std::string>>;

struct Sample {
  Labels labels;
  double value = 0;
};

// Adds by (default 1) to a counter.
void inc(std::string_view name, std::string_view help, const Labels& labels, double by = 1);

// Records one observation in a histogram with the default latency buckets
// (5 ms ... 30 s).
void observe(std::string_view name, std::string_view help, const Labels& labels, double seconds);

// A gauge whose samples are read when /metrics is rendered (pool sizes,
// queue depth). Registering a name again replaces its provider.
void gauge_provider(std::string_view name, std::string_view help, std::function<std::vector<Sample>()> read);

// The same for a counter that its owner keeps (entries dropped, waits):
// the samples only ever grow while the process lives.
void counter_provider(std::string_view name, std::string_view help, std::function<std::vector<Sample>()> read);

// Observes the time from its construction to its end into a histogram.
class ScopedTimer {
 public:
  ScopedTimer(std::string_view name, std::string_view help, Labels labels);
  ~ScopedTimer();
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

 private:
  std::string name_, help_;
  Labels labels_;
  std::chrono::steady_clock::time_point started_;
};

// The document renderers' common timer.
inline constexpr std::string_view kRenderSeconds = "korvel_document_render_seconds";
inline constexpr std::string_view kRenderHelp = "Time to render a PDF or workbook, by document.";

// The exposition text of every metric.
std::string render();

// Forgets every metric (tests).
void reset_for_tests();

// A label value or HELP text escaped for the exposition format.
std::string escape_label(std::string_view value);

}  // namespace korvel::metrics
