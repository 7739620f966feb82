/*
 * Splits a byte stream into lines and hands each one to onLine. Feed keeps a partial line and the
 * overlong flag across calls, and Finish flushes an unterminated last line and resets both.
 */
#include "bench/line_splitter.h"

namespace bench {

void LineSplitter::Feed(const char* data, std::size_t length, const LineHandler& onLine) {
  for (std::size_t i = 0; i < length; ++i) {
    const char c = data[i];
    if (c == '\n') {
      if (m_overlong) {
        onLine("", true);
      } else {
        onLine(m_line, false);
      }
      m_line.clear();
      m_overlong = false;
    } else if (!m_overlong) {
      // A line that reaches m_capacity bytes and still has more is dropped; e.g. capacity 4 and
      // "abcde\n" reports one empty overlong line, while "abcd\n" is delivered whole.
      if (m_line.size() == m_capacity) {
        m_line.clear();
        m_overlong = true;
      } else {
        m_line.push_back(c);
      }
    }
  }
}

void LineSplitter::Finish(const LineHandler& onLine) {
  if (m_overlong || !m_line.empty()) onLine(m_overlong ? "" : m_line, m_overlong);
  m_line.clear();
  m_overlong = false;
}

}  // namespace bench
