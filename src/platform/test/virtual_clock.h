// Virtual time for tests: nothing waits, Sleep moves the clock at once.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace platform::test {

class VirtualClock {
 public:
  std::uint64_t NowUs() const { return m_nowUs; }
  void AdvanceUs(std::uint64_t us) { m_nowUs += us; }
  // Milliseconds as a 32-bit count that wraps; starts at the tick base.
  DWORD TickCount() const { return static_cast<DWORD>(m_tickBase + m_nowUs / 1000); }
  // Where the tick count stands at virtual time 0, to make it wrap during a test.
  void SetTickBase(DWORD base) { m_tickBase = base; }

 private:
  std::uint64_t m_nowUs = 0;
  DWORD m_tickBase = 0;
};

// Time that `bytes` characters take on the line at `baud`, ten bit times each (8N1), in µs.
inline std::uint64_t LineTimeUs(std::uint64_t bytes, DWORD baud) {
  return baud == 0 ? 0 : (bytes * 10u * 1000000u + baud - 1) / baud;
}

}  // namespace platform::test
