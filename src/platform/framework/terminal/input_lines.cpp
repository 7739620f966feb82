/*
 * Splits the descriptor's bytes into lines. Read adds each chunk to a partial line and ends that
 * line at '\n' or '\r'. Finish flushes the partial line when the input ends or a read fails.
 * Typed-ahead lines sit at the front of the queue, counted by m_typedAhead, which TakeLine lowers
 * as it takes from the front.
 */
#include "platform/framework/terminal/input_lines.h"

#include <errno.h>
#include <unistd.h>

namespace framework::terminal {

InputLines::InputLines(int descriptor) : m_descriptor(descriptor) {
  if (descriptor < 0) m_ended = true;
}

void InputLines::Read() {
  if (m_ended) return;
  const ssize_t got = ::read(m_descriptor, m_chunk.data(), m_chunk.size());
  if (got < 0) {
    // An interrupted read, or nothing ready yet, is not an end: the next poll() tries again.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
    m_failed = true;
    Finish();
    return;
  }
  if (got == 0) {
    Finish();
    return;
  }
  for (ssize_t i = 0; i < got; ++i) {
    const char byte = m_chunk[static_cast<std::size_t>(i)];
    if (byte == '\n' || byte == '\r') {
      EndLine();
    } else if (m_partial.size() < kLineCapacity) {
      m_partial += byte;
    }
  }
}

void InputLines::Close() {
  Finish();
}

void InputLines::TypeAhead(const std::vector<std::string>& lines) {
  // New lines go after earlier typed-ahead lines but before any lines read, so two calls keep
  // their order.
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(m_typedAhead), lines.begin(),
                 lines.end());
  m_typedAhead += lines.size();
}

std::string InputLines::TakeLine() {
  if (m_lines.empty()) return {};
  std::string line = std::move(m_lines.front());
  m_lines.pop_front();
  if (m_typedAhead > 0) --m_typedAhead;
  return line;
}

void InputLines::EndLine() {
  // "\r\n" and blank lines carry no key.
  if (!m_partial.empty()) m_lines.push_back(std::move(m_partial));
  m_partial.clear();
}

void InputLines::Finish() {
  EndLine();
  m_ended = true;
}

}  // namespace framework::terminal
