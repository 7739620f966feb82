#include "bench/at_probe.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace bench {
namespace {

constexpr char kProbe[] = "ATE0V0\r\n";
constexpr DWORD kProbeBaud = 115200;

}  // namespace

AtProbe::Begun AtProbe::Begin(const std::string& path, Ms now) {
  End();
  m_answered = false;
  m_burst = 0;
  m_port = platform::linux_backend::LinuxSerialPort::Open(path);
  if (!m_port) return errno == EBUSY || errno == EWOULDBLOCK ? Begun::kHeld : Begun::kFailed;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  const COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 10, 1000};
  DWORD written = 0;
  const DWORD length = sizeof kProbe - 1;
  if (!m_port->SetTimeouts(timeouts) || !m_port->GetState(dcb)) {
    End();
    return Begun::kFailed;
  }
  dcb.BaudRate = kProbeBaud;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  if (!m_port->SetState(dcb) || !m_port->Purge(PURGE_RXCLEAR | PURGE_TXCLEAR) ||
      !m_port->Write(reinterpret_cast<const BYTE*>(kProbe), length, written)) {
    End();
    return Begun::kFailed;
  }
  m_sentAt = now;
  return Begun::kSent;
}

int AtProbe::Descriptor() const {
  return m_port ? m_port->Descriptor() : -1;
}

bool AtProbe::Read(Ms now) {
  if (!m_port) return true;
  unsigned char buffer[100];
  for (;;) {
    const ssize_t got = ::read(m_port->Descriptor(), buffer, sizeof buffer);
    if (got > 0) {
      if (now - m_lastByteAt > kBurstGapMs) m_burst = 0;
      m_lastByteAt = now;
      m_burst += static_cast<int>(got);
      if (m_burst >= 2) {
        m_answered = true;
        return true;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return false;
    if (got == 0) {
      // A raw line that returns at once hands over what has come so far and then reads
      // nothing: the rest of the answer may still be on its way. A line that has hung up
      // says so to poll.
      pollfd line{m_port->Descriptor(), POLLIN, 0};
      return poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    return true;  // an error (EIO when the far end is gone): no answer will come
  }
}

void AtProbe::End() {
  m_port.reset();
}

}  // namespace bench
