// Feeds arbitrary text to the stand-in's event-log query parser. Whatever the text, parsing
// ends with a structured filter or a reason; a filter evaluated over a few fixed events gives
// at most its row count, each row matching, in the statement's (Time, TraceIndex) order.
#include "TraceLogSelect.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<TraceEventRow> Events() {
  std::vector<TraceEventRow> rows;
  for (int i = 0; i < 24; ++i) {
    TraceEventRow r;
    r.traceIndex = i + 1;
    r.time = 1767225600 + (i / 4);
    r.severity = int16_t(1 << (i % 4));
    r.appType = int64_t(1) << (i % 7);
    r.appIp = "10.0." + std::to_string(i % 3) + "." + std::to_string(i);
    r.info = i % 5 ? "Link down" : "O'Brien 50% _x_";
    r.uniqueId = 1000 + i % 6;
    r.handled = i % 2;
    r.code = i - 10;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxTraceLogQuery + 16) return 0;
  static const std::vector<TraceEventRow> rows = Events();
  const std::string text(reinterpret_cast<const char*>(data), size);
  TraceLogSelection selection;
  std::string error;
  if (!ParseTraceLogQuery(text, selection, error)) {
    Check(!error.empty());
    return 0;
  }
  Check(selection.top >= 1 && selection.top <= 200);
  const std::vector<size_t> found = SelectTraceEvents(selection, rows);
  Check(found.size() <= selection.top);
  for (size_t i = 0; i < found.size(); ++i) {
    Check(MatchesTraceLogSelection(selection, rows[found[i]]));
    if (i == 0) continue;
    const TraceEventRow& a = rows[found[i - 1]];
    const TraceEventRow& b = rows[found[i]];
    const bool ordered = selection.descending
                             ? std::pair(a.time, a.traceIndex) > std::pair(b.time, b.traceIndex)
                             : std::pair(a.time, a.traceIndex) < std::pair(b.time, b.traceIndex);
    Check(ordered);
  }
  return 0;
}
