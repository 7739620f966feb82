// The serial port of the Linux backend on a pseudo-terminal: exclusive opening, line speeds
// and hang-ups.
#include <termios.h>

#include "platform/services.h"
#include "pty_fixture.h"

namespace {

TEST_F(PtyTest, SecondOpenOfAnOpenPortFails) {
  ASSERT_TRUE(link.OpenPort(L"COM5:"));
  EXPECT_EQ(
      CreateFileW(L"COM5:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
      INVALID_HANDLE_VALUE);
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
