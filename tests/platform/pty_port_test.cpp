// The serial port of the Linux backend on a pseudo-terminal: exclusive opening, line speeds
// and hang-ups.
#include <termios.h>

#include "platform/services.h"
#include "pty_fixture.h"

namespace {

// A port another program holds is told from a port that is not there: a tool that looks for
// the one modem on COM1 to COM9 must not take a held port for an empty one.
TEST_F(PtyTest, SecondOpenOfAnOpenPortFailsAsHeld) {
  ASSERT_TRUE(link.OpenPort(L"COM5:"));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(
      CreateFileW(L"COM5:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
      INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(
      CreateFileW(L"COM4:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
      INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  link.ClosePort();
  EXPECT_TRUE(link.OpenPort(L"COM5:"));
}

struct SpeedCase {
  const char* name;
  DWORD baud;
  bool accepted;
  speed_t code;  // what the line shows when accepted
};

// Test names show the case name only.
void PrintTo(const SpeedCase& c, std::ostream* os) {
  *os << c.name;
}

class PtySpeedTest : public PtyTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PtySpeedTest, SetPortSpeedTakesEffectOrClosesThePort) {
  ASSERT_TRUE(link.OpenPort(L"COM5:"));
  EXPECT_EQ(link.SetPortSpeed(GetParam().baud), GetParam().accepted ? TRUE : FALSE);
  if (GetParam().accepted) {
    termios line{};
    ASSERT_EQ(tcgetattr(pty->Master(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), GetParam().code);
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    ASSERT_TRUE(GetCommState(g_hComm, &dcb));
    EXPECT_EQ(dcb.BaudRate, GetParam().baud);
    EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_ENABLE);
  } else {
    EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
  }
}

INSTANTIATE_TEST_SUITE_P(Platform, PtySpeedTest,
                         ::testing::Values(SpeedCase{"DiagnosticSpeed", 38400, true, B38400},
                                           SpeedCase{"Fast", 921600, true, B921600},
                                           SpeedCase{"NoSuchSpeed", 123456, false, B0},
                                           SpeedCase{"Zero", 0, false, B0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FramingCase {
  const char* name;
  BYTE byteSize;
  BYTE parity;
  BYTE stopBits;
  bool accepted;
};

// Test names show the case name only.
void PrintTo(const FramingCase& c, std::ostream* os) {
  *os << c.name;
}

class PtyFramingTest : public PtyTest, public ::testing::WithParamInterface<FramingCase> {};

// A pseudo-terminal carries 8 data bits without parity only, so these are the framings that
// can be taken; the refused ones are framings no serial line has.
TEST_P(PtyFramingTest, FramingReachesTheLineOrChangesNothing) {
  ASSERT_TRUE(link.OpenPort(L"COM5:"));
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  ASSERT_TRUE(GetCommState(g_hComm, &dcb));
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
  dcb.ByteSize = GetParam().byteSize;
  dcb.Parity = GetParam().parity;
  dcb.StopBits = GetParam().stopBits;
  dcb.EofChar = 0x1A;  // not a line setting: kept as the caller set it
  EXPECT_EQ(SetCommState(g_hComm, &dcb), GetParam().accepted ? TRUE : FALSE);

  const bool two = GetParam().accepted && GetParam().stopBits == TWOSTOPBITS;
  termios line{};
  ASSERT_EQ(tcgetattr(pty->Master(), &line), 0);
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB), CS8 | (two ? CSTOPB : 0u));
  EXPECT_EQ(cfgetospeed(&line), B115200);

  DCB back{};
  back.DCBlength = sizeof(DCB);
  ASSERT_TRUE(GetCommState(g_hComm, &back));
  EXPECT_EQ(back.BaudRate, 115200u);
  EXPECT_EQ(back.ByteSize, 8);
  EXPECT_EQ(back.Parity, NOPARITY);
  EXPECT_EQ(back.StopBits, two ? TWOSTOPBITS : ONESTOPBIT);
  EXPECT_EQ(back.EofChar, GetParam().accepted ? 0x1A : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, PtyFramingTest,
    ::testing::Values(FramingCase{"EightNoneOne", 8, NOPARITY, ONESTOPBIT, true},
                      FramingCase{"EightNoneTwo", 8, NOPARITY, TWOSTOPBITS, true},
                      FramingCase{"NineBits", 9, NOPARITY, ONESTOPBIT, false},
                      FramingCase{"FourBits", 4, NOPARITY, ONESTOPBIT, false},
                      FramingCase{"MarkParity", 8, 3, ONESTOPBIT, false},
                      FramingCase{"OneAndAHalfStopBits", 8, NOPARITY, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyTest, HangUpWhileWaitingEndsTheReadAndLaterCallsFail) {
  ASSERT_TRUE(link.OpenPort(L"COM5:"));
  farEnd = std::thread([this] {
    Sleep(50);
    pty->CloseMaster();
  });
  BYTE buffer[100];
  int length = 0;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(link.ReadResponse(buffer, sizeof buffer, &length, 3000, kReadUntilCr));
  // Ended by the hang-up, not by the time-out.
  EXPECT_LT(GetTickCount() - start, 3000u);
  farEnd.join();

  DWORD count = 0;
  EXPECT_FALSE(ReadFile(g_hComm, buffer, sizeof buffer, &count, nullptr));
  EXPECT_FALSE(WriteFile(g_hComm, "AT\r", 3, &count, nullptr));
  EXPECT_FALSE(link.SendText("ATE0V0\r\n"));
}

}  // namespace
