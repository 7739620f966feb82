// What the terminal front-end writes, and how. On a terminal (isatty on the output) the
// showing dialog is a panel drawn at the bottom and redrawn in place (the cursor moved up over
// it, the rest of the screen cleared); the lines written scroll above it. Any other output (a
// file, a pipe, a log) gets plain lines and no escape sequence at all.
//
// Writing never stops the program: a failed write (EPIPE, EIO: the terminal has gone) or an
// output that takes no byte for kStallMs marks the output lost, and later writes are dropped.
// Every call may come from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace framework::terminal {

// The panel's lines as they are now, each at most `width` columns.
using PanelSource = std::function<std::vector<std::string>(std::size_t width)>;

class TerminalScreen {
 public:
  static constexpr int kStallMs = 3000;

  explicit TerminalScreen(int output);

  bool IsTerminal() const { return m_terminal; }
  bool Lost() const { return m_lost; }

  // The panel drawn from now on (null: none). The panel drawn before stays as it is.
  void SetPanel(PanelSource source);
  // A line of its own: above the panel on a terminal.
  void Line(const std::string& text);
  // Redraws the panel in place when its text has changed (terminal only).
  void Redraw();
  // Rings the bell (terminal only).
  void Bell();

 private:
  void Write(const std::string& bytes);
  // Terminal: the text that takes the cursor up over the panel and clears it, and the panel.
  std::string Erase() const;
  std::string Draw(const std::vector<std::string>& lines);
  std::vector<std::string> PanelNow() const;

  int m_output;
  bool m_terminal;
  std::atomic<bool> m_lost{false};
  std::mutex m_mutex;
  PanelSource m_source;
  std::vector<std::string> m_drawn;  // the panel on the screen now, one entry a line
};

}  // namespace framework::terminal
