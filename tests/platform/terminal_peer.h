// The far side of the terminal a test's dialog runs on: the user's typing goes in, and what the
// dialog writes is gathered by a thread of the peer's own, for the test to wait for and read.
// Either two pipes (a script with its output to a file or a log) or one pseudo-terminal whose
// slave side is both the input and the output (a technician at a terminal).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux/pseudo_terminal.h"

class TerminalPeer {
 public:
  enum class Kind { Pipes, Terminal };

  // Null when the pipes or the pseudo-terminal cannot be made.
  static std::unique_ptr<TerminalPeer> Open(Kind kind);
  ~TerminalPeer();
  TerminalPeer(const TerminalPeer&) = delete;
  TerminalPeer& operator=(const TerminalPeer&) = delete;

  // The descriptors the backend is given.
  int Input() const { return m_input; }
  int Output() const { return m_output; }

  // The user types `bytes`.
  void Type(const std::string& bytes);
  // The input ends: the pipe is closed, or the terminal's end-of-file character is typed (the
  // terminal gathers lines then, as a cooked one does).
  void EndInput();
  // The reader of the output goes away: writes to a pipe fail with EPIPE.
  void CloseOutputReader();
  // The terminal hangs up: its master side closes, reads and writes on the slave fail with EIO.
  void HangUp();

  // Everything written so far.
  std::string Written();
  // Everything written, once the backend has written its last: a marker is written behind it
  // and waited for.
  std::string Finish();
  // Waits (10 s at most) until what is written holds `text`; false if it never does.
  bool WaitFor(const std::string& text);

 private:
  TerminalPeer() = default;
  void StartReader(int descriptor);
  void StopReader();
  void Gather(int descriptor);

  Kind m_kind = Kind::Pipes;
  std::unique_ptr<platform::linux_backend::PseudoTerminal> m_pty;
  int m_slave = -1;
  int m_input = -1;          // the backend's side
  int m_output = -1;         // the backend's side
  int m_typing = -1;         // pipes: where the user types
  int m_reading = -1;        // pipes: where the output is read
  int m_stop[2] = {-1, -1};  // tells the reader to stop
  std::thread m_reader;
  std::mutex m_mutex;
  std::condition_variable m_grown;
  std::string m_written;
};
