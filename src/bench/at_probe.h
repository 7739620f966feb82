// The discovery's AT probe, sent by the bench itself on an idle lane's port: the port opened as
// the loader opens it (exclusive, raw, 115200 baud 8N1, RTS raised), "ATE0V0" CR LF written,
// and the port answered when a burst of two bytes or more comes back within 3 s (what the
// answer says is never looked at; a lone byte is line noise). Each probe has its own
// descriptor, waited on in the bench's one poll loop; the port is closed before a child opens
// it.
#pragma once

#include <memory>
#include <string>

#include "bench/lane.h"
#include "platform/linux/serial_port.h"

namespace bench {

class AtProbe {
 public:
  static constexpr Ms kReplyTimeoutMs = 3000;
  // Bytes further apart than this are not one burst.
  static constexpr Ms kBurstGapMs = 20;

  enum class Begun { kSent, kHeld, kFailed };
  // Opens the device at `path` and sends the probe.
  Begun Begin(const std::string& path, Ms now);
  // The descriptor to wait on for the reply; -1 when no probe runs.
  int Descriptor() const;
  // Takes what has arrived. True once the probe is decided (answered, or the line hung up);
  // false while the answer may still come, a byte at a time included.
  bool Read(Ms now);
  bool Answered() const { return m_answered; }
  bool TimedOut(Ms now) const { return now - m_sentAt >= kReplyTimeoutMs; }
  Ms Deadline() const { return m_sentAt + kReplyTimeoutMs; }
  // Closes the port.
  void End();

 private:
  std::unique_ptr<platform::linux_backend::LinuxSerialPort> m_port;
  Ms m_sentAt = 0;
  Ms m_lastByteAt = 0;
  int m_burst = 0;
  bool m_answered = false;
};

}  // namespace bench
