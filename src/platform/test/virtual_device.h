// An in-process device behind "COMn:" of the test backend, and the line it talks over.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/test/virtual_clock.h"
#include "platform/win_types.h"

namespace platform::test {

class VirtualDevice;

// The device's side of one serial line. Bytes the device sends are scheduled to arrive at the
// host at a virtual time; each scheduled chunk is handed to the host in one read (split only
// when the reader asks for fewer bytes), so a device or test chooses how a reply is split.
class DeviceLine {
 public:
  explicit DeviceLine(VirtualClock& clock) : m_clock(clock) {}

  std::uint64_t NowUs() const { return m_clock.NowUs(); }
  bool HostOpen() const { return m_hostOpen; }
  // The host port's line settings (speed, framing) as the loader last set them.
  const DCB& HostLine() const { return m_hostLine; }
  // True when the host port is at `baud`, 8 data bits, no parity, one stop bit.
  bool HostAt(DWORD baud) const;

  // Schedules `bytes` to arrive at the host at `atUs`. `baud` is the speed they are sent at:
  // if the host port is at another speed (or not 8N1) when they arrive they are garbage and
  // are dropped; 0 delivers them whatever the speed. Nothing is scheduled while the host has
  // the port closed.
  void Send(std::uint64_t atUs, std::vector<BYTE> bytes, DWORD baud = 0);

  // Host side, used by the test backend's port.
  struct Chunk {
    std::uint64_t atUs;
    std::vector<BYTE> bytes;
    DWORD baud;
  };
  void HostOpened(const DCB& line);
  void HostClosed();
  void HostSetLine(const DCB& line) { m_hostLine = line; }
  // Drops what has already arrived.
  void DropArrived();
  // Takes the first chunk that has arrived (up to `capacity` bytes); 0 when none has.
  DWORD TakeArrived(BYTE* buffer, DWORD capacity);
  // Time of the next scheduled arrival, if any.
  bool NextArrival(std::uint64_t& atUs) const;

 private:
  VirtualClock& m_clock;
  bool m_hostOpen = false;
  DCB m_hostLine{};
  std::deque<Chunk> m_chunks;  // ordered by arrival time
};

class VirtualDevice {
 public:
  virtual ~VirtualDevice() = default;
  virtual void OnOpen(DeviceLine& /*line*/) {}
  virtual void OnClose(DeviceLine& /*line*/) {}
  // The host has written `length` bytes at line.NowUs(), at the host port's settings.
  virtual void OnWrite(DeviceLine& line, const BYTE* data, std::size_t length) = 0;
};

}  // namespace platform::test
