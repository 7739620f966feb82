// The bench's table in the terminal: redrawn in place on a terminal (at most a few times a
// second), or one line per change when the output is not a terminal (a log, CI), progress only
// every tenth of the way so that a log is not flooded.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_model.h"

namespace bench {

class TerminalTable {
 public:
  TerminalTable(BenchModel& model, std::FILE* out, bool terminal);

  // Draws what has changed; `now` is the bench's clock in ms (elapsed times).
  void Draw(Ms now);
  // Leaves the cursor below the table.
  void Finish(Ms now);

  // One row as text (also what a log line holds).
  static std::string RowText(const LaneRow& row, Ms now);
  static std::string TotalsText(const Totals& totals);

 private:
  void Redraw(Ms now);

  BenchModel& m_model;
  std::FILE* m_out;
  bool m_terminal;
  bool m_dirty = true;
  Ms m_lastDraw = -1'000'000;
  int m_linesDrawn = 0;
  std::map<int, std::string> m_logged;  // per row: its last line in the log (progress in tens)
};

}  // namespace bench
