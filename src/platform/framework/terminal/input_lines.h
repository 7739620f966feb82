// The user's keys as lines read from the input descriptor: a key is a line (Enter ends it, as
// '\n' from a cooked terminal or a script, '\r' from a raw one). The bytes are untrusted: a
// line is cut to kLineCapacity bytes, and every read fills at most a fixed chunk.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace framework::terminal {

class InputLines {
 public:
  static constexpr std::size_t kLineCapacity = 128;
  static constexpr std::size_t kReadChunk = 256;

  // `descriptor` below 0: there is no input, it has ended already.
  explicit InputLines(int descriptor);

  int Descriptor() const { return m_descriptor; }
  // One read of what has arrived; call it when poll() reports the descriptor ready (a read
  // that would block returns nothing). The end of the input gives its unfinished last line.
  void Read();
  // The input cannot be used any more (poll() said it is no descriptor): it has ended.
  void Close();

  // Lines taken before any the descriptor gives, as if typed first (--yes: "a" and "d").
  void TypeAhead(const std::vector<std::string>& lines);
  // Some of those lines are still to be taken.
  bool TypedAheadLeft() const { return m_typedAhead > 0; }

  bool HasLine() const { return !m_lines.empty(); }
  // The next complete line, without its line end; "" when none.
  std::string TakeLine();
  // Nothing more will come: the input has ended (or failed) and every line is taken.
  bool Ended() const { return m_ended && m_lines.empty(); }
  // A read failed (a terminal that hung up answers EIO).
  bool Failed() const { return m_failed; }
  // Whether poll() should watch the descriptor for more.
  bool Open() const { return !m_ended; }

 private:
  void EndLine();
  void Finish();

  int m_descriptor;
  std::array<char, kReadChunk> m_chunk{};
  std::string m_partial;  // at most kLineCapacity bytes
  std::deque<std::string> m_lines;
  std::size_t m_typedAhead = 0;  // the first lines of m_lines that TypeAhead gave
  bool m_ended = false;
  bool m_failed = false;
};

}  // namespace framework::terminal
