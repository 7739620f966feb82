// The virtual modem behind "COMn:" of the test backend, on virtual time:
//
//   auto modem = std::make_shared<sim::InProcessModem>(settings, &backend);
//   backend.Attach(1, modem);
//   ... modem->Model().BlocksWritten() ...
//
// Each write of the loader reaches the modem when its last byte would have crossed the line at
// the port's speed; each reply arrives, as one read, when its last byte has crossed the line.
#pragma once

#include "platform/test/test_backend.h"
#include "platform/test/virtual_device.h"
#include "sim/modem.h"

namespace sim {

class InProcessModem : public platform::test::VirtualDevice {
 public:
  // With a backend, a modem that drops off the line also makes the port's reads and writes
  // fail from then on, as a pulled-out adapter would.
  explicit InProcessModem(Settings settings = {}, platform::test::TestBackend* backend = nullptr);

  Modem& Model() { return m_modem; }
  const Modem& Model() const { return m_modem; }

  // The modem's power is cut at `nowUs` and comes back (Modem::PowerCycle); a modem that had
  // dropped off the line is reachable again. Replies already on their way still arrive.
  void PowerCycle(std::uint64_t nowUs);

  void OnWrite(platform::test::DeviceLine& line, const BYTE* data, std::size_t length) override;
  // The loader closed its port: a download under way is cut short.
  void OnClose(platform::test::DeviceLine& line) override;

 private:
  Modem m_modem;
  platform::test::TestBackend* m_backend;
};

}  // namespace sim
