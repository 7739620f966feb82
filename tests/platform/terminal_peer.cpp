/*
 * Gives a test the far side of a dialog's terminal, either as two pipes or as a pseudo-terminal
 * whose slave side serves as both input and output. Open builds the descriptors and starts a
 * reader thread that appends everything the backend writes to m_written under m_mutex and wakes
 * waiters on m_grown. Written, WaitFor and Finish read that shared text from the test's thread. A
 * one-byte write to the m_stop pipe ends the reader, and StopReader must run before any descriptor
 * the reader polls is closed.
 */
#include "terminal_peer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>

namespace {

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

}  // namespace

std::unique_ptr<TerminalPeer> TerminalPeer::Open(Kind kind) {
  std::unique_ptr<TerminalPeer> peer(new TerminalPeer);
  peer->m_kind = kind;
  // The stop pipe is made first for both kinds; on any early return below, the destructor of the
  // dropped peer closes whatever it already holds.
  if (pipe2(peer->m_stop, O_CLOEXEC) != 0) return nullptr;
  if (kind == Kind::Pipes) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return nullptr;
    // The `in` pipe is not yet stored in the peer, so it has to be closed here or it would leak.
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return nullptr;
    }
    peer->m_input = in[0];
    peer->m_typing = in[1];
    peer->m_reading = out[0];
    peer->m_output = out[1];
    peer->StartReader(peer->m_reading);
    return peer;
  }
  peer->m_pty = platform::linux_backend::PseudoTerminal::Open();
  if (!peer->m_pty) return nullptr;
  peer->m_slave = open(peer->m_pty->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (peer->m_slave < 0) return nullptr;
  // Lines are gathered and the end-of-file character ends the input, as on a cooked terminal;
  // nothing is echoed or translated, so that the test reads exactly what the backend wrote.
  termios line{};
  // With ICANON set, a read on the slave returns a whole line, and a typed character 4 at the
  // start of a line makes the read return 0.
  tcgetattr(peer->m_slave, &line);
  line.c_lflag |= ICANON;
  line.c_cc[VEOF] = 4;
  tcsetattr(peer->m_slave, TCSANOW, &line);
  peer->m_input = peer->m_slave;
  peer->m_output = peer->m_slave;
  peer->StartReader(peer->m_pty->Master());
  return peer;
}

TerminalPeer::~TerminalPeer() {
  StopReader();
  CloseIfOpen(m_slave);
  // For a terminal, m_input and m_output are the same descriptor as m_slave, so only pipes close
  // them; closing them again would close m_slave twice.
  if (m_kind == Kind::Pipes) {
    CloseIfOpen(m_input);
    CloseIfOpen(m_output);
    CloseIfOpen(m_typing);
    CloseIfOpen(m_reading);
  }
  CloseIfOpen(m_stop[0]);
  CloseIfOpen(m_stop[1]);
}

void TerminalPeer::Type(const std::string& bytes) {
  // Typing goes into the master side for a terminal; with no master, nothing is typed.
  const int to = m_kind == Kind::Pipes ? m_typing : (m_pty ? m_pty->Master() : -1);
  if (to < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(to, bytes.data() + done, bytes.size() - done);
    // A failed or zero-byte write gives up silently, and any rest of `bytes` is dropped.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void TerminalPeer::EndInput() {
  if (m_kind == Kind::Pipes) {
    CloseIfOpen(m_typing);
  } else {
    // Character 4 is the VEOF set in Open, so the backend's next read on an empty line sees end of
    // file.
    Type("\x04");
  }
}

void TerminalPeer::CloseOutputReader() {
  // The reader polls m_reading and has to be gone before that descriptor is closed.
  StopReader();
  CloseIfOpen(m_reading);
}

void TerminalPeer::HangUp() {
  StopReader();
  if (m_pty) m_pty->CloseMaster();
}

std::string TerminalPeer::Written() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_written;
}

std::string TerminalPeer::Finish() {
  static const std::string kMarker = "<end of output>";
  (void)write(m_output, kMarker.data(), kMarker.size());
  WaitFor(kMarker);
  std::string written = Written();
  const std::size_t marker = written.rfind(kMarker);
  // When the wait times out and no marker arrived, the text is returned whole.
  if (marker != std::string::npos) written.erase(marker);
  return written;
}

bool TerminalPeer::WaitFor(const std::string& text) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The predicate is checked before any wait, so text that is already there returns true at once.
  return m_grown.wait_for(lock, std::chrono::seconds(10),
                          [&] { return m_written.find(text) != std::string::npos; });
}

void TerminalPeer::StartReader(int descriptor) {
  m_reader = std::thread([this, descriptor] { Gather(descriptor); });
}

void TerminalPeer::StopReader() {
  if (!m_reader.joinable()) return;
  const char stop = 's';
  (void)write(m_stop[1], &stop, 1);
  m_reader.join();
}

void TerminalPeer::Gather(int descriptor) {
  std::array<char, 512> buffer{};
  for (;;) {
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Data is read before the stop byte is looked at, and the stop byte is never consumed, so
    // waiting output is drained before the thread returns.
    if ((watched[0].revents & POLLIN) != 0) {
      const ssize_t n = read(descriptor, buffer.data(), buffer.size());
      if (n > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_written.append(buffer.data(), static_cast<std::size_t>(n));
        m_grown.notify_all();
        continue;
      }
    }
    // Stopped, or the other side has gone for good.
    if ((watched[1].revents & POLLIN) != 0 || (watched[0].revents & (POLLHUP | POLLERR)) != 0) {
      return;
    }
  }
}
