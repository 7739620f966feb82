// A serial device of this machine as the loader's port: exclusive, raw, never blocking for long.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform::linux_backend {

class LinuxSerialPort : public SerialPort {
 public:
  // How long a read waits for the first byte when nothing has arrived.
  static constexpr std::int64_t kFirstByteWaitNs = 2'000'000;
  // The least quiet time that ends a read once bytes have arrived (three character times
  // when that is longer).
  static constexpr std::int64_t kQuietNs = 2'000'000;
  // How long one read may keep gathering bytes after the first has arrived.
  static constexpr std::int64_t kGatherLimitNs = 20'000'000;

  // Opens the terminal device at `path` for reading and writing, not shared with any other
  // opener, with raw line settings. Null when it does not exist, is no terminal or is in use.
  static std::unique_ptr<LinuxSerialPort> Open(const std::string& path);
  ~LinuxSerialPort() override;

  bool SetTimeouts(const COMMTIMEOUTS& timeouts) override;
  bool GetState(DCB& dcb) override;
  bool SetState(const DCB& dcb) override;
  bool Purge(DWORD flags) override;
  bool Read(BYTE* buffer, DWORD capacity, DWORD& got) override;
  bool Write(const BYTE* data, DWORD length, DWORD& written) override;

  // The open descriptor, for a caller that waits on several ports in one poll loop (the
  // bench's probes); it stays this object's.
  int Descriptor() const { return m_fd; }

 private:
  enum class Wait { Ready, TimedOut, HungUp };

  explicit LinuxSerialPort(int fd);
  // Waits up to `timeoutNs` for the descriptor to become readable (or writable).
  Wait WaitFor(short events, std::int64_t timeoutNs);
  // How long the line must be quiet before a read hands over what it has gathered.
  std::int64_t QuietTimeNs() const;
  void SetModemLine(int line, bool raise);

  int m_fd;
  // Set once the line has hung up or the device has failed; every later read and write fails.
  bool m_failed = false;
  // The line settings as the caller last set them; speed and framing are read back from the
  // device.
  DCB m_dcb{};
  COMMTIMEOUTS m_timeouts{};
};

}  // namespace platform::linux_backend
