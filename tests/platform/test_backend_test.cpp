// The test backend's own rules, which the tests of every layer above rely on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/test/scripted_device.h"
#include "platform/test/test_backend.h"

namespace {

using platform::SerialPort;
using platform::test::Bytes;
using platform::test::Fault;
using platform::test::ScriptedDevice;
using platform::test::TestBackend;

class TestBackendTest : public ::testing::Test {
 public:
  TestBackendTest() {
    backend().Attach(1, std::make_shared<ScriptedDevice>());
    port = backend().OpenSerial(L"COM1:");
    SetLine(115200, 8, NOPARITY);
  }

  TestBackend& backend() { return scoped.backend; }
  std::uint64_t NowUs() { return backend().Clock().NowUs(); }
  // The current state is read first, so fields not set here keep the values the port already had.
  void SetLine(DWORD baud, BYTE byteSize, BYTE parity) {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    ASSERT_TRUE(port->GetState(dcb));
    dcb.BaudRate = baud;
    dcb.ByteSize = byteSize;
    dcb.Parity = parity;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(port->SetState(dcb));
  }
  // Bytes sent by the device to arrive `afterUs` from now.
  void Arrive(const std::string& text, std::uint64_t afterUs = 0, DWORD baud = 0) {
    // A baud of 0 means the bytes are not tied to one speed; the AnySpeed case expects them
    // delivered at 38400 as well.
    backend().Line(1)->Send(NowUs() + afterUs, Bytes(text), baud);
  }
  // One read of up to `capacity` bytes, as text.
  std::string ReadText(DWORD capacity = 100) {
    BYTE buffer[100];
    DWORD got = 0;
    // `capacity` above 100 does not fit the buffer, so every call here stays at 100 or below.
    EXPECT_TRUE(port->Read(buffer, capacity, got));
    return std::string(buffer, buffer + got);
  }

  platform::test::ScopedTestBackend scoped;
  std::unique_ptr<SerialPort> port;
};

struct EmptyReadCase {
  const char* name;
  std::optional<std::uint64_t> arrivalUs;  // when the next bytes arrive, if any are scheduled
  std::uint64_t advanceUs;                 // how far an empty read moves the clock
};

// Test names show the case name only.
void PrintTo(const EmptyReadCase& c, std::ostream* os) {
  *os << c.name;
}

class EmptyReadTest : public TestBackendTest,
                      public ::testing::WithParamInterface<EmptyReadCase> {};

// For example, with bytes due in 300 us the empty read moves the clock by exactly 300, while bytes
// due in 5000 us or none at all move it by 1000.
TEST_P(EmptyReadTest, AdvancesTheClockAtMostOneMsOrToTheNextArrival) {
  if (GetParam().arrivalUs) Arrive("0\r", *GetParam().arrivalUs);
  const std::uint64_t start = NowUs();
  EXPECT_EQ(ReadText(), "");
  EXPECT_EQ(NowUs() - start, GetParam().advanceUs);
  // Only when the clock already reached the arrival should the second read see the bytes without
  // the clock moving further.
  if (GetParam().arrivalUs && *GetParam().arrivalUs == GetParam().advanceUs) {
    EXPECT_EQ(ReadText(), "0\r");  // here at once, without more time passing
    EXPECT_EQ(NowUs() - start, GetParam().advanceUs);
  }
}

INSTANTIATE_TEST_SUITE_P(Platform, EmptyReadTest,
                         ::testing::Values(EmptyReadCase{"NothingScheduled", std::nullopt, 1000},
                                           EmptyReadCase{"ArrivalWithinOneMs", 300, 300},
                                           EmptyReadCase{"ArrivalLater", 5000, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A read returns at most one Arrive chunk even when the capacity would hold more, so "AB" and "CD"
// come back apart and a capacity of 4 splits "EFGHIJ" into "EFGH" and "IJ".
TEST_F(TestBackendTest, EachChunkIsOneReadSplitOnlyByTheCapacity) {
  Arrive("AB");
  Arrive("CD");
  Arrive("EFGHIJ");
  EXPECT_EQ(ReadText(), "AB");
  EXPECT_EQ(ReadText(), "CD");
  EXPECT_EQ(ReadText(4), "EFGH");
  EXPECT_EQ(ReadText(), "IJ");
}

TEST_F(TestBackendTest, PurgeDropsWhatHasArrivedButNotWhatIsStillToCome) {
  Arrive("old");
  Arrive("new", 5000);
  // "old" has arrived and is dropped; "new" is due 5000 us later and is delivered once the clock
  // reaches it.
  ASSERT_TRUE(port->Purge(kPurgeAll));
  EXPECT_EQ(ReadText(), "");
  backend().Clock().AdvanceUs(5000);
  EXPECT_EQ(ReadText(), "new");
}

struct SpeedCase {
  const char* name;
  DWORD hostBaud;
  BYTE hostByteSize;
  BYTE hostParity;
  DWORD sentBaud;
  bool delivered;
};

// Test names show the case name only.
void PrintTo(const SpeedCase& c, std::ostream* os) {
  *os << c.name;
}

class SpeedTest : public TestBackendTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTest, BytesAtAnotherSpeedAreDropped) {
  SetLine(GetParam().hostBaud, GetParam().hostByteSize, GetParam().hostParity);
  Arrive("0\r", 0, GetParam().sentBaud);
  // A mismatch in either the speed or the framing drops the bytes; in the cases below, 7 bits with
  // even parity at the same speed loses them too.
  EXPECT_EQ(ReadText(), GetParam().delivered ? "0\r" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Platform, SpeedTest,
    ::testing::Values(SpeedCase{"SameSpeed", 115200, 8, NOPARITY, 115200, true},
                      SpeedCase{"OtherSpeed", 38400, 8, NOPARITY, 115200, false},
                      SpeedCase{"SameSpeedOtherFraming", 115200, 7, EVENPARITY, 115200, false},
                      SpeedCase{"AnySpeed", 38400, 8, NOPARITY, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct FaultCase {
  const char* name;
  Fault fault;
  // Calls the service the fault is for; true when the call succeeded unharmed.
  std::function<bool(TestBackendTest&, SerialPort&)> call;
};

// Test names show the case name only.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class FaultTest : public TestBackendTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, FailsTheNextCallsAsAskedThenRecovers) {
  // A count of 2 fails exactly the next two calls, and the third succeeds; kAlways keeps failing
  // until ClearFaults.
  backend().FailNext(GetParam().fault, 2);
  EXPECT_FALSE(GetParam().call(*this, *port));
  EXPECT_FALSE(GetParam().call(*this, *port));
  EXPECT_TRUE(GetParam().call(*this, *port));

  backend().FailNext(GetParam().fault, TestBackend::kAlways);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(GetParam().call(*this, *port));
  backend().ClearFaults();
  EXPECT_TRUE(GetParam().call(*this, *port));
}

bool WriteAll(SerialPort& port) {
  const BYTE text[] = {'A', 'T', '\r', '\n'};
  DWORD written = 0;
  // Checking `written` as well makes a short write count as a failure, which the ShortWrite fault
  // relies on.
  return port.Write(text, sizeof text, written) && written == sizeof text;
}

INSTANTIATE_TEST_SUITE_P(
    Platform, FaultTest,
    ::testing::Values(FaultCase{"Open", Fault::Open,
                                [](TestBackendTest& t, SerialPort&) {
                                  t.backend().Attach(2, std::make_shared<ScriptedDevice>());
                                  // The port opened here is dropped at the end of the expression,
                                  // so COM2 is closed again before the next call tries to open it.
                                  return t.backend().OpenSerial(L"COM2:") != nullptr;
                                }},
                      FaultCase{"SetTimeouts", Fault::SetTimeouts,
                                [](TestBackendTest&, SerialPort& p) {
                                  return p.SetTimeouts(COMMTIMEOUTS{});
                                }},
                      FaultCase{"GetState", Fault::GetState,
                                [](TestBackendTest&, SerialPort& p) {
                                  DCB dcb{};
                                  return p.GetState(dcb);
                                }},
                      FaultCase{"SetState", Fault::SetState,
                                [](TestBackendTest&, SerialPort& p) {
                                  DCB dcb{};
                                  // GetState fills a valid DCB first; only SetState carries the
                                  // fault, so the GetState here does not fail on its own.
                                  return p.GetState(dcb) && p.SetState(dcb);
                                }},
                      FaultCase{"Write", Fault::Write,
                                [](TestBackendTest&, SerialPort& p) { return WriteAll(p); }},
                      FaultCase{"ShortWrite", Fault::ShortWrite,
                                [](TestBackendTest&, SerialPort& p) { return WriteAll(p); }},
                      FaultCase{"Read", Fault::Read,
                                [](TestBackendTest&, SerialPort& p) {
                                  BYTE buffer[4];
                                  DWORD got = 0;
                                  return p.Read(buffer, sizeof buffer, got);
                                }},
                      FaultCase{"Power", Fault::Power,
                                [](TestBackendTest& t, SerialPort&) {
                                  SYSTEM_POWER_STATUS_EX2 status{};
                                  return t.backend().PowerStatus(status);
                                }},
                      FaultCase{"Thread", Fault::Thread,
                                [](TestBackendTest& t, SerialPort&) {
                                  // The thread body does nothing and returns 0; only whether a
                                  // thread handle comes back is checked.
                                  return t.backend().StartThread([](void*) -> DWORD { return 0; },
                                                                 nullptr) != nullptr;
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TestBackendTest, PortOpensOnlyOnceAtATime) {
  // COM1: is still held by the fixture's port, so a second open fails and the count stays at 1.
  EXPECT_EQ(backend().OpenSerial(L"COM1:"), nullptr);
  EXPECT_EQ(backend().openPorts, 1);
  port.reset();
  EXPECT_EQ(backend().openPorts, 0);
  EXPECT_NE(backend().OpenSerial(L"COM1:"), nullptr);
  EXPECT_EQ(backend().OpenSerial(L"COM2:"), nullptr);  // nothing attached there
}

}  // namespace
