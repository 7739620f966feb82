/*
 * Ports opened by name map to numbered slots, each holding an attached device and a DeviceLine
 * that outlives individual opens; a TestSerialPort looks its slot up through the backend on every
 * call. Each service first asks Failing whether a scripted fault is due, then records what was
 * asked. For ports it drives the line: writes go to the device, and reads take chunks that have
 * arrived or push virtual time forward. Nothing blocks, and time passes only through Sleep and
 * through empty reads.
 */
#include "platform/test/test_backend.h"

#include <cwchar>

namespace platform::test {

class TestSerialPort : public SerialPort {
 public:
  TestSerialPort(TestBackend& backend, int number) : m_backend(backend), m_number(number) {
    // What a freshly opened port reports before the loader sets it: 9600 7E1, with flow
    // control settings that the loader must leave alone.
    m_dcb.DCBlength = sizeof(DCB);
    m_dcb.BaudRate = 9600;
    m_dcb.fBinary = 1;
    m_dcb.fParity = 1;
    m_dcb.fOutxCtsFlow = 1;
    m_dcb.fDtrControl = DTR_CONTROL_ENABLE;
    m_dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    m_dcb.XonLim = 2048;
    m_dcb.XoffLim = 512;
    m_dcb.ByteSize = 7;
    m_dcb.Parity = EVENPARITY;
    m_dcb.StopBits = TWOSTOPBITS;
    m_dcb.XonChar = 0x11;
    m_dcb.XoffChar = 0x13;
    m_dcb.EofChar = 0x1A;
    // Marking the slot held makes a second OpenSerial of this number fail with a sharing
    // violation. HostOpened empties the line before the device's OnOpen runs, so the device starts
    // from an empty queue.
    Slot().open = true;
    ++m_backend.openPorts;
    Line().HostOpened(m_dcb);
    if (Slot().device) Slot().device->OnOpen(Line());
  }

  ~TestSerialPort() override {
    // Counted down even when the slot is gone, so openPorts still matches the number of ports
    // alive.
    --m_backend.openPorts;
    auto it = m_backend.m_slots.find(m_number);
    if (it == m_backend.m_slots.end()) return;  // detached meanwhile
    it->second.open = false;
    it->second.line->HostClosed();
    if (it->second.device) it->second.device->OnClose(*it->second.line);
  }

  bool SetTimeouts(const COMMTIMEOUTS& timeouts) override {
    if (m_backend.Failing(Fault::SetTimeouts)) return false;
    m_timeouts = timeouts;
    return true;
  }

  bool GetState(DCB& dcb) override {
    if (m_backend.Failing(Fault::GetState)) return false;
    dcb = m_dcb;
    return true;
  }

  bool SetState(const DCB& dcb) override {
    if (m_backend.Failing(Fault::SetState)) return false;
    m_dcb = dcb;
    Line().HostSetLine(m_dcb);
    return true;
  }

  bool Purge(DWORD flags) override {
    ++m_backend.purges;
    if (flags & PURGE_RXCLEAR) Line().DropArrived();
    return true;
  }

  bool Read(BYTE* buffer, DWORD capacity, DWORD& got) override {
    got = 0;
    if (m_backend.Failing(Fault::Read)) return false;
    got = Line().TakeArrived(buffer, capacity);
    if (got == 0) {
      // Nothing to hand over: let virtual time pass up to the next arrival, at most 1 ms.
      std::uint64_t step = 1000;
      std::uint64_t next = 0;
      // For example, at 10 000 µs with a chunk due at 10 300 µs the clock moves 300 µs, so the
      // next read finds it; with nothing due it moves the full 1 ms.
      if (Line().NextArrival(next) && next > m_backend.m_clock.NowUs()) {
        step = std::min<std::uint64_t>(step, next - m_backend.m_clock.NowUs());
      }
      m_backend.m_clock.AdvanceUs(step);
    }
    return true;
  }

  bool Write(const BYTE* data, DWORD length, DWORD& written) override {
    written = 0;
    if (m_backend.Failing(Fault::Write)) return false;
    // With ShortWrite, a write of 7 bytes reports 3 written, and only those 3 reach the device.
    written = m_backend.Failing(Fault::ShortWrite) ? length / 2 : length;
    if (Slot().device && written > 0) Slot().device->OnWrite(Line(), data, written);
    return true;
  }

  const COMMTIMEOUTS& Timeouts() const { return m_timeouts; }

 private:
  TestBackend::Slot& Slot() { return m_backend.m_slots.at(m_number); }
  DeviceLine& Line() { return *Slot().line; }

  TestBackend& m_backend;
  int m_number;
  DCB m_dcb{};
  COMMTIMEOUTS m_timeouts{};
};

namespace {

class RecordedThread : public KernelObject {};

// "COMn:" with n from 1 to 255, or 0 when the name is not of that form.
int PortNumber(const std::wstring& name) {
  int number = 0;
  wchar_t colon = 0;
  wchar_t extra = 0;
  // Exactly two conversions and a colon are needed: "COM3:" gives 3, while "COM3" (one conversion)
  // and "COM3:x" (three) give 0.
  if (std::swscanf(name.c_str(), L"COM%d%lc%lc", &number, &colon, &extra) != 2 || colon != L':')
    return 0;
  return number > 0 && number < 256 ? number : 0;
}

}  // namespace

TestBackend::TestBackend() = default;
TestBackend::~TestBackend() = default;

void TestBackend::Attach(int number, std::shared_ptr<VirtualDevice> device) {
  Slot& slot = m_slots[number];
  slot.device = std::move(device);
  // An existing line is kept, so attaching another device to the same number keeps the line and
  // its queued bytes.
  if (!slot.line) slot.line = std::make_unique<DeviceLine>(m_clock);
}

void TestBackend::Detach(int number) {
  // A port still open on this number then finds no slot, and its destructor skips the slot.
  m_slots.erase(number);
}

DeviceLine* TestBackend::Line(int number) {
  auto it = m_slots.find(number);
  return it == m_slots.end() ? nullptr : it->second.line.get();
}

void TestBackend::FailNext(Fault fault, int times) {
  m_faults[fault] = times;
}

bool TestBackend::Failing(Fault fault) {
  auto it = m_faults.find(fault);
  if (it == m_faults.end() || it->second == 0) return false;
  // A negative count (kAlways) is never decremented, so it fails every call until cleared;
  // FailNext(Read, 2) fails two reads and then stops.
  if (it->second > 0) --it->second;
  return true;
}

std::unique_ptr<SerialPort> TestBackend::OpenSerial(const std::wstring& name) {
  opens.push_back(name);
  // Reset on every open, so a sharing violation from an earlier open is not reported for a later
  // missing port.
  m_openError = ERROR_FILE_NOT_FOUND;
  if (Failing(Fault::Open)) return nullptr;
  const int number = PortNumber(name);
  auto it = m_slots.find(number);
  if (number == 0 || it == m_slots.end()) return nullptr;
  if (it->second.open) {  // exclusive: held by whoever opened it first
    m_openError = ERROR_SHARING_VIOLATION;
    return nullptr;
  }
  return std::make_unique<TestSerialPort>(*this, number);
}

std::string TestBackend::PortDevice(const std::wstring& name) {
  const int number = PortNumber(name);
  if (number == 0 || m_slots.find(number) == m_slots.end()) return "";
  return "virtual:COM" + std::to_string(number);
}

void TestBackend::Sleep(DWORD milliseconds) {
  sleeps.push_back(milliseconds);
  // Widened to 64 bits before the multiplication, so a large millisecond count cannot overflow.
  m_clock.AdvanceUs(std::uint64_t{milliseconds} * 1000);
}

bool TestBackend::PowerStatus(SYSTEM_POWER_STATUS_EX2& status) {
  if (Failing(Fault::Power)) return false;
  status.ACLineStatus = m_acLine;
  return true;
}

std::unique_ptr<KernelObject> TestBackend::StartThread(LPTHREAD_START_ROUTINE routine,
                                                       void* /*parameter*/) {
  if (Failing(Fault::Thread)) return nullptr;
  threads.push_back(routine);
  return std::make_unique<RecordedThread>();
}

}  // namespace platform::test
