// A child's output cut into lines, each of a known greatest length: a line longer than that is
// dropped whole and reported as overlong, however long it runs, and no byte of it is kept.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace bench {

class LineSplitter {
 public:
  // `onLine(line, overlong)`: a whole line without its newline; for an overlong one, empty.
  using LineHandler = std::function<void(const std::string& line, bool overlong)>;

  explicit LineSplitter(std::size_t capacity) : m_capacity(capacity) { m_line.reserve(capacity); }

  void Feed(const char* data, std::size_t length, const LineHandler& onLine);
  // The output has ended: a last line without its newline is handed over too.
  void Finish(const LineHandler& onLine);

 private:
  std::size_t m_capacity;
  std::string m_line;
  bool m_overlong = false;  // dropping the rest of a line that has outgrown the capacity
};

}  // namespace bench
