/*
 * Keeps a deque of byte chunks sorted by arrival time against the shared virtual clock. Send
 * inserts chunks, the host side drains those whose time has come, and opening or closing the host
 * port empties the queue.
 */
#include "platform/test/virtual_device.h"

#include <algorithm>
#include <cstring>

namespace platform::test {

bool DeviceLine::HostAt(DWORD baud) const {
  return m_hostLine.BaudRate == baud && m_hostLine.ByteSize == 8 && m_hostLine.Parity == NOPARITY &&
         m_hostLine.StopBits == ONESTOPBIT;
}

void DeviceLine::Send(std::uint64_t atUs, std::vector<BYTE> bytes, DWORD baud) {
  if (!m_hostOpen || bytes.empty()) return;
  // A time already past is moved up to now. upper_bound places the chunk after any others due at
  // the same time, so chunks with equal times keep their send order.
  Chunk chunk{std::max(atUs, m_clock.NowUs()), std::move(bytes), baud};
  auto later = std::upper_bound(m_chunks.begin(), m_chunks.end(), chunk.atUs,
                                [](std::uint64_t at, const Chunk& c) { return at < c.atUs; });
  m_chunks.insert(later, std::move(chunk));
}

void DeviceLine::HostOpened(const DCB& line) {
  m_hostOpen = true;
  m_hostLine = line;
  m_chunks.clear();
}

void DeviceLine::HostClosed() {
  m_hostOpen = false;
  m_chunks.clear();
}

void DeviceLine::DropArrived() {
  const std::uint64_t now = m_clock.NowUs();
  while (!m_chunks.empty() && m_chunks.front().atUs <= now) m_chunks.pop_front();
}

DWORD DeviceLine::TakeArrived(BYTE* buffer, DWORD capacity) {
  const std::uint64_t now = m_clock.NowUs();
  while (!m_chunks.empty() && m_chunks.front().atUs <= now) {
    Chunk& chunk = m_chunks.front();
    if (chunk.baud != 0 && !HostAt(chunk.baud)) {  // garbage at the wrong speed
      m_chunks.pop_front();
      continue;
    }
    // A 4-byte read from a 10-byte chunk returns 4 and leaves 6 at the front for the next read;
    // one call never mixes bytes from two chunks.
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(capacity, chunk.bytes.size()));
    std::memcpy(buffer, chunk.bytes.data(), n);
    if (n == chunk.bytes.size()) {
      m_chunks.pop_front();
    } else {
      chunk.bytes.erase(chunk.bytes.begin(), chunk.bytes.begin() + n);
    }
    return n;
  }
  return 0;
}

bool DeviceLine::NextArrival(std::uint64_t& atUs) const {
  if (m_chunks.empty()) return false;
  atUs = m_chunks.front().atUs;
  return true;
}

}  // namespace platform::test
