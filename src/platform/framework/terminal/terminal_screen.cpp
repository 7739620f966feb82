#include "platform/framework/terminal/terminal_screen.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace framework::terminal {

namespace {

constexpr std::size_t kWriteChunk = 512;
constexpr std::size_t kDefaultColumns = 80;

struct ScreenSize {
  std::size_t columns = kDefaultColumns;
  std::size_t rows = 0;  // 0: not known
};

ScreenSize SizeOf(int output) {
  ScreenSize size;
  winsize window{};
  if (::ioctl(output, TIOCGWINSZ, &window) == 0) {
    if (window.ws_col > 0) size.columns = window.ws_col;
    size.rows = window.ws_row;
  }
  return size;
}

}  // namespace

TerminalScreen::TerminalScreen(int output)
    : m_output(output), m_terminal(output >= 0 && ::isatty(output) == 1) {
  if (output < 0) m_lost = true;
}

void TerminalScreen::SetPanel(PanelSource source) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_source = std::move(source);
  // What is on the screen stays there; the next panel starts below it.
  m_drawn.clear();
}

void TerminalScreen::Line(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_terminal) {
    Write(text + "\n");
    return;
  }
  std::string bytes = Erase();
  bytes += text;
  bytes += "\r\n";
  bytes += Draw(PanelNow());
  Write(bytes);
}

void TerminalScreen::Redraw() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_terminal) return;
  std::vector<std::string> lines = PanelNow();
  if (lines == m_drawn) return;
  std::string bytes = Erase();  // before Draw, which makes the new panel the one drawn
  bytes += Draw(lines);
  Write(bytes);
}

void TerminalScreen::Bell() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_terminal) Write("\a");
}

std::vector<std::string> TerminalScreen::PanelNow() const {
  if (!m_source) return {};
  const ScreenSize size = SizeOf(m_output);
  // A line as wide as the screen would wrap and the cursor would no longer go back over the
  // whole panel (the source cuts its lines to the width); a panel taller than the screen cannot
  // be gone back over either.
  std::vector<std::string> lines = m_source(size.columns > 1 ? size.columns - 1 : 1);
  if (size.rows > 1 && lines.size() > size.rows - 1) lines.resize(size.rows - 1);
  return lines;
}

std::string TerminalScreen::Erase() const {
  if (m_drawn.empty()) return {};
  return "\x1b[" + std::to_string(m_drawn.size()) + "A\r\x1b[J";
}

std::string TerminalScreen::Draw(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  m_drawn = lines;
  return bytes;
}

void TerminalScreen::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && !m_lost) {
    pollfd ready{m_output, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, kStallMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & (POLLERR | POLLNVAL)) != 0) {
      m_lost = true;
      break;
    }
    const std::size_t chunk = std::min(kWriteChunk, bytes.size() - done);
    const ssize_t written = ::write(m_output, bytes.data() + done, chunk);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      m_lost = true;
      break;
    }
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace framework::terminal
