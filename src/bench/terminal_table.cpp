/*
 * Draws the BenchModel's lanes for a terminal or for a log. The model's change callbacks only mark
 * the table dirty, and the drawing itself happens in Draw, which is called with the bench's clock.
 * On a terminal it redraws the whole table in place with ANSI escapes, at most every 250 ms. For a
 * log it prints one line for each row whose text changed. Finish gives the last picture.
 */
#include "bench/terminal_table.h"

namespace bench {
namespace {

// The least gap between two in-place redraws: at most four a second.
constexpr Ms kRedrawEveryMs = 250;

std::string Clock(Ms ms) {
  if (ms < 0) ms = 0;
  const long s = static_cast<long>(ms / 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// With progressInTens the percent is rounded down to a tenth, so 57 becomes 50 and a log line
// appears only every ten percent; a negative progress prints nothing. The %-N.Ns formats pad and
// cut each column to a fixed width.
std::string RowLine(const LaneRow& row, Ms now, bool progressInTens) {
  char progress[16] = "";
  if (row.progress >= 0)
    std::snprintf(progress, sizeof progress, "%3d%%",
                  progressInTens ? row.progress / 10 * 10 : row.progress);
  std::string versions = row.versionBefore;
  // The arrow shows as soon as either version is known.
  if (!row.versionAfter.empty() || !versions.empty()) versions += " -> " + row.versionAfter;
  // A running row counts up to `now`; an ended one stays frozen at its end.
  const std::string elapsed =
      row.started == 0 ? "" : Clock((row.ended != 0 ? row.ended : now) - row.started);
  std::string where = "COM" + std::to_string(row.port);
  if (!row.device.empty()) where += " " + row.device;
  char line[400];
  std::snprintf(line, sizeof line, "%-30.30s %-12.12s %-22.22s %-26.26s %4s %6s %s", where.c_str(),
                row.serial.c_str(), versions.c_str(), row.step.c_str(), progress, elapsed.c_str(),
                row.outcome.text.empty() ? PhaseName(row.phase) : row.outcome.text.c_str());
  return line;
}

}  // namespace

TerminalTable::TerminalTable(BenchModel& model, std::FILE* out, bool terminal)
    : m_model(model), m_out(out), m_terminal(terminal) {
  // The callbacks only mark the table; the drawing waits for the next Draw.
  m_model.OnRowChanged([this](int) { m_dirty = true; });
  m_model.OnTotalsChanged([this] { m_dirty = true; });
}

std::string TerminalTable::RowText(const LaneRow& row, Ms now) {
  return RowLine(row, now, false);
}

std::string TerminalTable::TotalsText(const Totals& t) {
  return "running " + std::to_string(t.running) + ", done " + std::to_string(t.done) + ", failed " +
         std::to_string(t.failed) + ", up to date " + std::to_string(t.upToDate);
}

void TerminalTable::Draw(Ms now) {
  if (m_terminal) {
    // Elapsed times move on: a running table is redrawn every second even without a change.
    if ((m_dirty || now - m_lastDraw >= 1000) && now - m_lastDraw >= kRedrawEveryMs) Redraw(now);
    return;
  }
  if (!m_dirty) return;
  m_dirty = false;
  const std::vector<LaneRow>& rows = m_model.Rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Elapsed time is left out of the comparison: only a change makes a line.
    LaneRow still = rows[i];
    still.started = still.ended = 0;
    const std::string key = RowLine(still, 0, true);
    // Rows are keyed by index. A row seen for the first time has an empty last text, which never
    // matches, so every row is logged once at the start.
    std::string& last = m_logged[static_cast<int>(i)];
    if (key == last) continue;
    last = key;
    std::fprintf(m_out, "%s  [%s]\n", RowLine(rows[i], now, true).c_str(),
                 TotalsText(m_model.Sums()).c_str());
  }
  std::fflush(m_out);
}

void TerminalTable::Redraw(Ms now) {
  m_dirty = false;
  m_lastDraw = now;
  std::string screen;
  // Moves the cursor up over the previous picture so this one overwrites it. Each line is cleared
  // to its end first, and \x1b[J clears anything left below, as when the rows were fewer.
  if (m_linesDrawn > 0) screen += "\x1b[" + std::to_string(m_linesDrawn) + "A\r";
  screen += "\x1b[K" + TotalsText(m_model.Sums()) + "\n";
  char header[200];
  std::snprintf(header, sizeof header, "%-30s %-12s %-22s %-26s %4s %6s %s", "port", "serial",
                "from -> to", "step", "", "time", "outcome");
  screen += "\x1b[K" + std::string(header) + "\n";
  for (const LaneRow& row : m_model.Rows()) screen += "\x1b[K" + RowLine(row, now, false) + "\n";
  screen += "\x1b[J";
  // The totals line and the header, plus one line per row: the count the next redraw moves up by.
  m_linesDrawn = 2 + static_cast<int>(m_model.Rows().size());
  std::fputs(screen.c_str(), m_out);
  std::fflush(m_out);
}

// A terminal gets one last full redraw whatever the clock; a log gets only the changes still to
// print.
void TerminalTable::Finish(Ms now) {
  if (m_terminal) {
    Redraw(now);
  } else {
    Draw(now);
  }
}

}  // namespace bench
