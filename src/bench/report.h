// `vkm310-bench report`: the bench's attempts from the record store, as a readable table (with
// the statistics per port: failures that gather on one port show a bad cable or hub socket),
// as CSV, or as JSON.
#pragma once

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "ops/bench_attempts.h"

namespace bench {

enum class ReportForm { kTable, kCsv, kJson };

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" in local time; false for anything else.
bool ParseSince(const std::string& text, std::time_t& since);

struct PortStats {
  int port = 0;
  int attempts = 0, done = 0, upToDate = 0, failed = 0, running = 0;
};
// The attempts counted per port, in port order.
std::vector<PortStats> StatsPerPort(const std::vector<nvrecord::Attempt>& attempts);

// One CSV field: quoted when it holds a comma, a quote, a line end or a leading space, its
// quotes doubled; a field that a spreadsheet would take for a formula (=, +, -, @) is led by a
// quote character so that it stays text.
std::string CsvField(const std::string& text);

// The attempts started at `since` or later, oldest first.
void PrintReport(std::ostream& out, const std::vector<nvrecord::Attempt>& attempts,
                 std::time_t since, ReportForm form);

}  // namespace bench
