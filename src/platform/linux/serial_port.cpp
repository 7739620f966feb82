#include "platform/linux/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/line_speed.h"
#include "platform/linux/monotonic_time.h"

namespace platform::linux_backend {
namespace {

// Raw bytes in both directions, the modem lines ignored, and reads that return at once.
void MakeRaw(termios& line) {
  cfmakeraw(&line);
  line.c_cflag |= CLOCAL | CREAD;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
}

// Asks the driver to hand received bytes over at once instead of holding them back for a
// latency timer. Drivers that do not know the request, or refuse it, are fine.
void RequestLowLatency(int fd) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY) != 0) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  (void)ioctl(fd, TIOCSSERIAL, &serial);
}

bool CharacterSize(BYTE byteSize, tcflag_t& flag) {
  switch (byteSize) {
    case 5:
      flag = CS5;
      return true;
    case 6:
      flag = CS6;
      return true;
    case 7:
      flag = CS7;
      return true;
    case 8:
      flag = CS8;
      return true;
    default:
      return false;
  }
}

BYTE ByteSizeOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

timespec ToTimespec(std::int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

std::unique_ptr<LinuxSerialPort> LinuxSerialPort::Open(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios line{};
  // Only terminals are serial ports. The advisory lock keeps out a second opener even where the
  // exclusive mode does not (it does not stop a privileged process).
  if (tcgetattr(fd, &line) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    const int why = errno;  // for the caller, who tells a held port from a missing one
    close(fd);
    errno = why;
    return nullptr;
  }
  MakeRaw(line);
  if (tcsetattr(fd, TCSANOW, &line) != 0) {
    (void)ioctl(fd, TIOCNXCL);
    close(fd);
    return nullptr;
  }
  RequestLowLatency(fd);
  return std::unique_ptr<LinuxSerialPort>(new LinuxSerialPort(fd));
}

LinuxSerialPort::LinuxSerialPort(int fd) : m_fd(fd) {
  // What a fresh port reports besides its speed and framing, which come from the device.
  m_dcb.DCBlength = sizeof(DCB);
  m_dcb.fBinary = 1;
  m_dcb.fTXContinueOnXoff = 1;
  m_dcb.fDtrControl = DTR_CONTROL_ENABLE;
  m_dcb.fRtsControl = RTS_CONTROL_ENABLE;
  m_dcb.XonLim = 2048;
  m_dcb.XoffLim = 512;
  m_dcb.ByteSize = 8;
  m_dcb.Parity = NOPARITY;
  m_dcb.StopBits = ONESTOPBIT;
  m_dcb.XonChar = 0x11;
  m_dcb.XoffChar = 0x13;
  termios line{};
  if (tcgetattr(m_fd, &line) == 0) m_dcb.BaudRate = SpeedOfCode(cfgetospeed(&line));
}

LinuxSerialPort::~LinuxSerialPort() {
  (void)ioctl(m_fd, TIOCNXCL);
  close(m_fd);  // also drops the advisory lock
}

bool LinuxSerialPort::SetTimeouts(const COMMTIMEOUTS& timeouts) {
  // Reads never wait for long whatever the read time-outs say; the write time-outs bound
  // each write.
  m_timeouts = timeouts;
  return true;
}

bool LinuxSerialPort::GetState(DCB& dcb) {
  termios line{};
  if (tcgetattr(m_fd, &line) != 0) return false;
  dcb = m_dcb;
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = SpeedOfCode(cfgetospeed(&line));
  dcb.ByteSize = ByteSizeOf(line.c_cflag);
  if ((line.c_cflag & PARENB) == 0) {
    dcb.Parity = NOPARITY;
  } else {
    dcb.Parity = (line.c_cflag & PARODD) != 0 ? ODDPARITY : EVENPARITY;
  }
  dcb.StopBits = (line.c_cflag & CSTOPB) != 0 ? TWOSTOPBITS : ONESTOPBIT;
  return true;
}

bool LinuxSerialPort::SetState(const DCB& dcb) {
  speed_t speed = B0;
  tcflag_t size = CS8;
  if (!SpeedCode(dcb.BaudRate, speed) || !CharacterSize(dcb.ByteSize, size) ||
      dcb.Parity > EVENPARITY || (dcb.StopBits != ONESTOPBIT && dcb.StopBits != TWOSTOPBITS)) {
    return false;
  }
  termios line{};
  if (tcgetattr(m_fd, &line) != 0) return false;
  MakeRaw(line);
  // No flow control: the loader never asks for it.
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  line.c_cflag |= size;
  if (dcb.Parity != NOPARITY) {
    line.c_cflag |= PARENB;
    if (dcb.Parity == ODDPARITY) line.c_cflag |= PARODD;
    if (dcb.fParity) line.c_iflag |= INPCK;
  }
  if (dcb.StopBits == TWOSTOPBITS) line.c_cflag |= CSTOPB;
  if (cfsetispeed(&line, speed) != 0 || cfsetospeed(&line, speed) != 0 ||
      tcsetattr(m_fd, TCSANOW, &line) != 0) {
    return false;
  }
  // tcsetattr succeeds when any part of the change took; a speed or framing the device could
  // not take shows in what it reports now (a pseudo-terminal, for one, carries only 8 bits
  // without parity).
  constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD | CSTOPB;
  termios now{};
  if (tcgetattr(m_fd, &now) != 0 || cfgetospeed(&now) != speed ||
      (now.c_cflag & kFraming) != (line.c_cflag & kFraming)) {
    return false;
  }
  if (dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_DISABLE) {
    SetModemLine(TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE);
  }
  if (dcb.fDtrControl == DTR_CONTROL_ENABLE || dcb.fDtrControl == DTR_CONTROL_DISABLE) {
    SetModemLine(TIOCM_DTR, dcb.fDtrControl == DTR_CONTROL_ENABLE);
  }
  m_dcb = dcb;
  return true;
}

void LinuxSerialPort::SetModemLine(int line, bool raise) {
  // A pseudo-terminal has no modem lines and refuses; that is fine.
  (void)ioctl(m_fd, raise ? TIOCMBIS : TIOCMBIC, &line);
}

bool LinuxSerialPort::Purge(DWORD flags) {
  if (m_failed) return false;
  // Reads and writes are synchronous, so there is never an operation to abort: only the
  // queues are emptied.
  const bool input = (flags & PURGE_RXCLEAR) != 0;
  const bool output = (flags & PURGE_TXCLEAR) != 0;
  if (!input && !output) return true;
  return tcflush(m_fd, input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH)) == 0;
}

LinuxSerialPort::Wait LinuxSerialPort::WaitFor(short events, std::int64_t timeoutNs) {
  const std::int64_t deadline = MonotonicNs() + timeoutNs;
  for (;;) {
    pollfd fd{m_fd, events, 0};
    const timespec wait = ToTimespec(std::max<std::int64_t>(0, deadline - MonotonicNs()));
    const int ready = ppoll(&fd, 1, &wait, nullptr);
    if (ready == 0) return Wait::TimedOut;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Wait::HungUp;
    }
    // Bytes still queued are handed over before a hang-up is reported.
    if ((fd.revents & events) != 0) return Wait::Ready;
    return Wait::HungUp;  // POLLHUP, POLLERR or POLLNVAL alone
  }
}

std::int64_t LinuxSerialPort::QuietTimeNs() const {
  if (m_dcb.BaudRate == 0) return kQuietNs;
  // Start bit, data bits, parity bit, stop bits.
  const std::int64_t bits = 1 + m_dcb.ByteSize + (m_dcb.Parity != NOPARITY ? 1 : 0) +
                            (m_dcb.StopBits == TWOSTOPBITS ? 2 : 1);
  return std::max(kQuietNs, 3 * bits * 1'000'000'000 / m_dcb.BaudRate);
}

bool LinuxSerialPort::Read(BYTE* buffer, DWORD capacity, DWORD& got) {
  got = 0;
  if (m_failed) return false;
  if (capacity == 0) return true;
  // Nothing yet: wait a little on the device, so that a caller polling in a loop sleeps
  // instead of spinning.
  Wait wait = WaitFor(POLLIN, kFirstByteWaitNs);
  if (wait == Wait::TimedOut) return true;
  if (wait == Wait::HungUp) {
    m_failed = true;
    return false;
  }
  // Bytes have arrived: gather until the line has been quiet for a while, as a UART's
  // receive time-out would, so that a reply is handed over whole rather than byte by byte.
  const std::int64_t quiet = QuietTimeNs();
  const std::int64_t gatherEnd = MonotonicNs() + kGatherLimitNs;
  for (;;) {
    const ssize_t n = read(m_fd, buffer + got, capacity - got);
    if (n > 0) {
      got += static_cast<DWORD>(n);
      if (got == capacity) return true;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // Readable yet nothing to read, or an error (EIO when the far end of the line is
      // gone): the line has hung up. What came before it is still handed over; the next
      // read fails.
      m_failed = true;
      return got > 0;
    }
    const std::int64_t left = gatherEnd - MonotonicNs();
    if (left <= 0) return true;
    wait = WaitFor(POLLIN, std::min(quiet, left));
    if (wait == Wait::TimedOut) return true;
    if (wait == Wait::HungUp) {
      m_failed = true;
      return got > 0;
    }
  }
}

bool LinuxSerialPort::Write(const BYTE* data, DWORD length, DWORD& written) {
  written = 0;
  if (m_failed) return false;
  // Both totals zero: no time-out.
  const std::int64_t limitMs =
      std::int64_t{m_timeouts.WriteTotalTimeoutConstant} +
      std::int64_t{m_timeouts.WriteTotalTimeoutMultiplier} * std::int64_t{length};
  const bool bounded = limitMs != 0;
  const std::int64_t deadline = MonotonicNs() + limitMs * 1'000'000;
  while (written < length) {
    const ssize_t n = write(m_fd, data + written, length - written);
    if (n > 0) {
      written += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      m_failed = true;
      return false;
    }
    // The output queue is full: wait for room, within what is left of the time-out.
    std::int64_t left = 3'600'000'000'000;  // unbounded: wait in long steps
    if (bounded) {
      left = deadline - MonotonicNs();
      if (left <= 0) return true;  // cut short by the time-out
    }
    const Wait wait = WaitFor(POLLOUT, left);
    if (wait == Wait::HungUp) {
      m_failed = true;
      return false;
    }
    if (wait == Wait::TimedOut && bounded) return true;
  }
  return true;
}

}  // namespace platform::linux_backend
