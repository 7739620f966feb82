/*
 * Connects a sim::Modem to the test backend's device line. Each host write reaches the modem at
 * the time its last byte would arrive, and the modem's replies go back with their own arrival
 * times. Once the modem vanishes, the backend is made to fail every read and write until the next
 * power cycle.
 */
#include "sim/in_process_modem.h"

namespace sim {

using platform::test::DeviceLine;
using platform::test::Fault;
using platform::test::LineTimeUs;
using platform::test::TestBackend;

InProcessModem::InProcessModem(Settings settings, TestBackend* backend)
    : m_modem(std::move(settings)), m_backend(backend) {}

void InProcessModem::PowerCycle(std::uint64_t nowUs) {
  // A power cycle after vanishing calls FailNext with a count of 0 for both reads and writes,
  // replacing the kAlways failures set when the modem disappeared.
  if (m_modem.State() == ModemState::kGone && m_backend != nullptr) {
    m_backend->FailNext(Fault::Read, 0);
    m_backend->FailNext(Fault::Write, 0);
  }
  m_modem.PowerCycle(nowUs);
}

void InProcessModem::OnWrite(DeviceLine& line, const BYTE* data, std::size_t length) {
  const DWORD baud = line.HostLine().BaudRate;
  // When HostAt does not accept the host's rate, the modem receives a baud of 0 in place of the
  // real speed.
  const std::uint32_t lineBaud = line.HostAt(baud) ? baud : 0;
  m_modem.Receive(line.NowUs() + LineTimeUs(length, baud), data, length, lineBaud);
  for (Emission& e : m_modem.TakeOutput()) {
    // Each reply arrives after its start time plus the time its bytes take at the baud it was sent
    // at.
    const std::uint64_t arrival = e.startUs + LineTimeUs(e.bytes.size(), e.baud);
    line.Send(arrival, std::move(e.bytes), e.baud);
  }
  if (m_modem.State() == ModemState::kGone && m_backend != nullptr) {
    m_backend->FailNext(Fault::Read, TestBackend::kAlways);
    m_backend->FailNext(Fault::Write, TestBackend::kAlways);
  }
}

void InProcessModem::OnClose(platform::test::DeviceLine& /*line*/) {
  m_modem.LineClosed();
}

}  // namespace sim
