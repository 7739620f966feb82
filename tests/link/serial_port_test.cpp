/*
 * Tests the port layer of CModemLink on the test backend: the line settings OpenPort applies and
 * its failures, ClosePort and the destructor, SendText, and ReadResponse. Faults are injected with
 * FailNext before a call. Each failed open must leave g_hComm invalid, no port held, and a trace
 * naming the step that failed. ReadResponse gathers reads into the caller's buffer until the
 * mode's end condition holds, a read fails or the time-out runs out. The tests check what is
 * stored, that nothing lands past the capacity, and how long the call took on the simulated clock,
 * including across a wrap of the 32-bit tick count.
 */
#include <cstring>
#include <vector>

#include "link_fixture.h"
#include "platform/services.h"

using platform::test::Fault;

TEST_F(LinkTest, OpenPortSetsLineAndKeepsOtherSettings) {
  Open();
  const DCB& line = backend().Line(1)->HostLine();
  EXPECT_EQ(line.BaudRate, 115200u);
  EXPECT_EQ(line.ByteSize, 8);
  EXPECT_EQ(line.Parity, NOPARITY);
  EXPECT_EQ(line.StopBits, ONESTOPBIT);
  EXPECT_EQ(line.fRtsControl, RTS_CONTROL_ENABLE);
  // Fields the loader does not own keep what the port reported.
  EXPECT_EQ(line.fOutxCtsFlow, 1u);
  EXPECT_EQ(line.fDtrControl, DTR_CONTROL_ENABLE);
  EXPECT_EQ(line.XonLim, 2048);
  EXPECT_EQ(line.EofChar, 0x1A);
  EXPECT_NE(g_hComm, INVALID_HANDLE_VALUE);
}

struct OpenFailureCase {
  const char* name;
  Fault fault;
  const char* trace;
};

class OpenFailureTest : public LinkTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailureTest, FailsWithPortClosed) {
  // Only the next call of the given kind fails, so the retry at the end of the test runs without a
  // fault.
  backend().FailNext(GetParam().fault);
  EXPECT_FALSE(link.OpenPort(L"COM1:"));
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
  EXPECT_EQ(backend().openPorts, 0);
  ASSERT_FALSE(backend().traces.empty());
  EXPECT_EQ(backend().traces.back(), GetParam().trace);
  // The port is free again: a second try opens it.
  EXPECT_TRUE(link.OpenPort(L"COM1:"));
}

INSTANTIATE_TEST_SUITE_P(
    Link, OpenFailureTest,
    ::testing::Values(OpenFailureCase{"NoDevice", Fault::Open, "Opening Comms Port."},
                      OpenFailureCase{"Timeouts", Fault::SetTimeouts, "Setting comm. timeouts."},
                      OpenFailureCase{"GetState", Fault::GetState, "Getting Comms. State."},
                      OpenFailureCase{"SetState", Fault::SetState, "Setting Comms. State."}),
    [](const auto& info) { return std::string(info.param.name); });

// Only COM1 has a device in the fixture, so COM7 cannot be opened.
TEST_F(LinkTest, OpenPortOfMissingDeviceLeavesPortInvalid) {
  EXPECT_FALSE(link.OpenPort(L"COM7:"));
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
}

TEST_F(LinkTest, OpenPortTwiceDoesNotLoseTheFirstPort) {
  Open();
  Open();  // the first port is closed, not leaked (it would stay locked)
  EXPECT_EQ(backend().openPorts, 1);
}

// Closing before any open, and closing twice, are both no-ops.
TEST_F(LinkTest, ClosePortAnyNumberOfTimes) {
  link.ClosePort();
  Open();
  link.ClosePort();
  link.ClosePort();
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
  EXPECT_EQ(backend().openPorts, 0);
}

TEST_F(LinkTest, DestroyingTheLinkClosesThePort) {
  {
    CModemLink other;
    ASSERT_TRUE(other.OpenPort(L"COM1:"));
  }
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
  EXPECT_EQ(backend().openPorts, 0);
}

TEST_F(LinkTest, NoPortWritesAndReadsFail) {
  BYTE buffer[16];
  int length = -1;
  EXPECT_FALSE(link.SendText("AT\r"));
  EXPECT_FALSE(link.ReadResponse(buffer, sizeof buffer, &length, 100, kReadAnyData));
  // A failed read leaves the length untouched, so it is still -1.
  EXPECT_EQ(length, -1);
}

TEST_F(LinkTest, SendTextWritesTheTextWithoutItsZero) {
  Open();
  EXPECT_TRUE(link.SendText("ATE0V0\r\n"));
  ASSERT_EQ(device->writes.size(), 1u);
  EXPECT_EQ(Written(0), "ATE0V0\r\n");
}

TEST_F(LinkTest, SendTextFailureTracesFirstCharacter) {
  Open();
  backend().FailNext(Fault::Write);
  EXPECT_FALSE(link.SendText("AT\r"));
  ASSERT_FALSE(backend().traces.empty());
  // The trace holds the first byte in hex and as a character: 'A' is 0x41.
  EXPECT_EQ(backend().traces.back(), "SendData=41(A)");
  EXPECT_NE(g_hComm, INVALID_HANDLE_VALUE);  // a failed write leaves the port open
}

TEST_F(LinkTest, ShortWriteStillCountsAsSent) {
  Open();
  // A write that moves fewer bytes than asked still returns true.
  backend().FailNext(Fault::ShortWrite);
  EXPECT_TRUE(link.SendText("AT+GMR\r"));
}

// --- ReadResponse --------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  std::vector<std::string> reads;  // each arrives as one read, 1 ms apart
  // One of kReadUntilCr, kReadUntilFlag or kReadAnyData; any other value, such as 7, acts as
  // kReadAnyData.
  int mode;
  // These are the bytes ReadResponse may store. The buffer holds eight more guard bytes set to
  // 0xAA, which must stay untouched.
  int capacity;
  bool result;
  std::string stored;  // what the buffer holds when result is true
};

class ReadResponseTest : public LinkTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadResponseTest, CollectsReadsUntilTheEndCondition) {
  const ReadCase& c = GetParam();
  Open();
  for (std::size_t i = 0; i < c.reads.size(); ++i) Arrive(c.reads[i], i + 1);
  std::vector<BYTE> buffer(c.capacity + 8, 0xAA);
  int length = -1;
  const std::uint64_t start = NowMs();
  const BOOL result = link.ReadResponse(buffer.data(), c.capacity, &length, 3000, c.mode);
  EXPECT_EQ(result != 0, c.result);
  if (c.result) {
    EXPECT_EQ(length, static_cast<int>(c.stored.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), c.stored);
  } else {
    EXPECT_GE(NowMs() - start, 3000u);  // only the time-out or a failure ends a failed read
  }
  for (int i = c.capacity; i < c.capacity + 8; ++i) EXPECT_EQ(buffer[i], 0xAA) << "past " << i;
}

// In the CR and any-data modes a one-byte read is dropped, and the end condition is checked only
// on the last byte of each read. In CrInsideReadThenLaterCr the first read "0\r\n" ends in '\n',
// so the call goes on, ends on the second read, and stores both reads: five bytes.
INSTANTIATE_TEST_SUITE_P(
    Link, ReadResponseTest,
    ::testing::Values(
        ReadCase{"CrInOneRead", {"0\r"}, kReadUntilCr, 100, true, "0\r"},
        ReadCase{"SingleByteReadsDropped", {"0", "\r"}, kReadUntilCr, 100, false, ""},
        ReadCase{"LastByteNotCr", {"0\r\n"}, kReadUntilCr, 100, false, ""},
        ReadCase{"CrInsideReadThenLaterCr", {"0\r\n", "4\r"}, kReadUntilCr, 100, true, "0\r\n4\r"},
        ReadCase{"EndsOnFirstReadEndingInCr", {"AB\r", "\n0\r"}, kReadUntilCr, 100, true, "AB\r"},
        ReadCase{"FlagAfterThreeReads",
                 {"\x01\x02", "\x03\x04", "\x05~"},
                 kReadUntilFlag,
                 100,
                 true,
                 "\x01\x02\x03\x04\x05~"},
        ReadCase{"FlagNotLastDoesNotEnd", {"~\x01"}, kReadUntilFlag, 100, false, ""},
        ReadCase{"AnyDataAfterOneByteRead", {"x", "yz"}, kReadAnyData, 100, true, "yz"},
        ReadCase{"AnyOtherModeIsAnyData", {"ok"}, 7, 100, true, "ok"},
        ReadCase{
            "ReplyFillsBufferExactly", {"0123456789~"}, kReadUntilFlag, 11, true, "0123456789~"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reads total 11 bytes against a capacity of 10, so the call fails rather than storing the
// eleventh byte.
TEST_F(LinkTest, ReplyLongerThanBufferFailsWithoutStoringPastIt) {
  Open();
  Arrive("01234", 1);
  Arrive("56789~", 2);
  BYTE buffer[18];
  std::memset(buffer, 0xAA, sizeof buffer);
  int length = 0;
  EXPECT_FALSE(link.ReadResponse(buffer, 10, &length, 3000, kReadUntilFlag));
  for (int i = 10; i < 18; ++i) EXPECT_EQ(buffer[i], 0xAA);
  EXPECT_NE(g_hComm, INVALID_HANDLE_VALUE);  // the port stays open
}

// With a time-out of 0 the call returns false before reading, even though a reply is already
// queued, and no simulated time passes.
TEST_F(LinkTest, ReadWithTimeoutZeroReturnsAtOnce) {
  Open();
  Arrive("0\r");
  BYTE buffer[100];
  int length = -1;
  EXPECT_FALSE(link.ReadResponse(buffer, sizeof buffer, &length, 0, kReadUntilCr));
  EXPECT_EQ(length, -1);
  EXPECT_EQ(NowMs(), 0u);
}

// The deadline survives the wrap of the 32-bit tick count, so the reply arriving at 2000 ms is
// still taken.
TEST_F(LinkTest, TickCountWrapDoesNotEndTheReadEarly) {
  backend().Clock().SetTickBase(0xFFFFFFFFu - 500);  // wraps 500 ms into the read
  Open();
  Arrive("0\r", 2000);
  BYTE buffer[100];
  int length = 0;
  EXPECT_TRUE(link.ReadResponse(buffer, sizeof buffer, &length, 3000, kReadUntilCr));
  EXPECT_EQ(NowMs(), 2000u);
}

// Starting ten ms before the wrap, a read with no data still lasts the whole 3000 ms, neither
// ending at the wrap nor running past it.
TEST_F(LinkTest, TimeOutBoundsTheWholeCallAcrossAWrap) {
  backend().Clock().SetTickBase(0xFFFFFFFFu - 10);
  Open();
  BYTE buffer[100];
  int length = 0;
  EXPECT_FALSE(link.ReadResponse(buffer, sizeof buffer, &length, 3000, kReadUntilCr));
  EXPECT_EQ(NowMs(), 3000u);
}

TEST_F(LinkTest, ReadFailureEndsTheCallAtOnce) {
  Open();
  Arrive("ab", 1);
  Arrive("cd~", 10);
  BYTE buffer[100];
  int length = 0;
  // The read fails, so the call returns within 5 ms instead of waiting for "cd~" at 10 ms or for
  // the time-out, and the port stays open.
  backend().FailNext(Fault::Read, 1);
  EXPECT_FALSE(link.ReadResponse(buffer, sizeof buffer, &length, 3000, kReadUntilFlag));
  EXPECT_LT(NowMs(), 5u);
  EXPECT_NE(g_hComm, INVALID_HANDLE_VALUE);
}
