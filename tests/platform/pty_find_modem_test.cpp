/*
 * FindModem with only COM5 present: the far end reads the probe line and answers "0\r", and the
 * test then checks the probe, the open handle, and the line left at 115200 baud, 8 data bits, no
 * parity and one stop bit.
 */
#include <termios.h>

#include "pty_fixture.h"

namespace {

TEST_F(PtyTest, FindModemSkipsMissingPortsAndKeepsTheAnsweringOneAt115200) {
  std::string probe;
  farEnd = std::thread([this, &probe] {
    probe = ReadUntil("\n", 2000);
    Send("0\r", 0);
  });
  EXPECT_TRUE(link.FindModem());
  farEnd.join();
  EXPECT_EQ(probe, "ATE0V0\r\n");
  EXPECT_NE(g_hComm, INVALID_HANDLE_VALUE);

  // The master side reports the line settings of the slave.
  termios line{};
  ASSERT_EQ(tcgetattr(pty->Master(), &line), 0);
  EXPECT_EQ(cfgetospeed(&line), B115200);
  EXPECT_EQ(cfgetispeed(&line), B115200);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
}

}  // namespace
