/*
 * Holds the helpers the terminal tools share. ProgressLines attaches itself to the global progress
 * control while it lives and turns position changes into "Progress n%" lines. OnAcLine refuses to
 * go on while on battery power, and Confirmed asks a yes-or-no question on a stream.
 */
#include "app/tool_support.h"

#include <algorithm>
#include <cstdlib>

#include "platform/services.h"

namespace tools {
namespace {

// The least move, in points, that prints a new line.
constexpr int kProgressStep = 5;

}  // namespace

// From here on, every position set on g_ctlProgress reaches OnSetPos.
ProgressLines::ProgressLines(std::ostream& out) : m_out(out) {
  g_ctlProgress.AttachView(this);
}

// Detaches so the control no longer calls into a destroyed object.
ProgressLines::~ProgressLines() {
  g_ctlProgress.AttachView(nullptr);
}

void ProgressLines::OnSetPos(int position) {
  // Compared with the last printed position, which starts at 0: positions 1 to 4 print nothing, 5
  // prints, and a move back of 5 or more prints too. The raw position is stored; only the text is
  // clamped to 0..100.
  if (std::abs(position - m_printed) < kProgressStep) return;
  m_printed = position;
  m_out << "Progress " << std::clamp(position, 0, 100) << "%\n" << std::flush;
}

bool OnAcLine(const char* program, std::ostream& err) {
  SYSTEM_POWER_STATUS_EX2 power{};
  if (GetSystemPowerStatusEx2(&power, sizeof power, TRUE) == 0) {
    err << program << ": could not get the power status\n";
    return false;
  }
  if (power.ACLineStatus != AC_LINE_ONLINE) {
    err << program << ": on battery power: connect the AC line first\n";
    return false;
  }
  return true;
}

bool Confirmed(const std::string& question, std::istream& in, std::ostream& out) {
  out << question << " [y/N] " << std::flush;
  std::string answer;
  // Only the exact answers "y", "Y" and "yes" agree; "YES", " y" or ended input count as no.
  return std::getline(in, answer) && (answer == "y" || answer == "Y" || answer == "yes");
}

}  // namespace tools
