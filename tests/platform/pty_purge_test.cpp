// Purging the Linux serial port on a pseudo-terminal: an answer that has arrived and was not
// read is gone after the receive queue is cleared, and kept when only the sending side is.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/services.h"
#include "pty_fixture.h"

namespace {

// Reads after the purge, this far apart: the answer does not come back later.
constexpr int kReadsAfterPurge = 5;
constexpr DWORD kReadGapMs = 10;
// How long the far end's answer may take to reach the port, in milliseconds.
constexpr int kArrivalTimeoutMs = 2000;

struct PurgeCase {
  const char* name;
  DWORD flags;
  bool answerKept;
};

// Test names show the case name only.
void PrintTo(const PurgeCase& c, std::ostream* os) {
  *os << c.name;
}

class PtyPurgeTest : public PtyTest, public ::testing::WithParamInterface<PurgeCase> {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    if (HasFatalFailure()) return;
    // A second descriptor on the port's own line, opened before the port takes it
    // exclusively: it shows what waits in the line's receive queue without taking it.
    m_watch = open(pty->SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(m_watch, 0);
  }
  void TearDown() override {
    if (m_watch >= 0) close(m_watch);
  }

  // Waits until the receive queue holds bytes; how many, or -1 when none arrive in time.
  int WaitForArrival() const {
    pollfd fd{m_watch, POLLIN, 0};
    if (poll(&fd, 1, kArrivalTimeoutMs) != 1 || (fd.revents & POLLIN) == 0) return -1;
    return Waiting();
  }
  // The bytes waiting in the receive queue.
  int Waiting() const {
    int count = -1;
    return ioctl(m_watch, FIONREAD, &count) == 0 ? count : -1;
  }

 private:
  int m_watch = -1;
};

TEST_P(PtyPurgeTest, ArrivedAnswerIsDroppedOnlyWithTheReceiveQueue) {
  ASSERT_TRUE(link.OpenPort(L"COM5:"));
  Send("0\r", 0);
  ASSERT_EQ(WaitForArrival(), 2);

  ASSERT_TRUE(PurgeComm(g_hComm, GetParam().flags));
  EXPECT_EQ(Waiting(), GetParam().answerKept ? 2 : 0);

  std::string read;
  for (int i = 0; i < kReadsAfterPurge; ++i) {
    BYTE buffer[16];
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(g_hComm, buffer, sizeof buffer, &count, nullptr));
    read.append(buffer, buffer + count);
    Sleep(kReadGapMs);
  }
  EXPECT_EQ(read, GetParam().answerKept ? "0\r" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Platform, PtyPurgeTest,
    ::testing::Values(
        // What the loader passes before every request.
        PurgeCase{"Everything", PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR,
                  false},
        PurgeCase{"ReceiveQueue", PURGE_RXCLEAR, false},
        PurgeCase{"SendQueue", PURGE_TXCLEAR, true},
        // Reads and writes are synchronous: there is nothing to abort, and nothing is lost.
        PurgeCase{"AbortsOnly", PURGE_TXABORT | PURGE_RXABORT, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
