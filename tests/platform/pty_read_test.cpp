// How replies paced in different ways by the far end are read by the loader's polling loop.
#include "pty_fixture.h"

namespace {

struct PacingCase {
  const char* name;
  std::string reply;
  int gapMs;  // between single bytes; 0: the whole reply at once
  DWORD timeoutMs;
  BOOL result;
};

// Test names show the case name only.
void PrintTo(const PacingCase& c, std::ostream* os) {
  *os << c.name;
}

class PacingTest : public PtyTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(PacingTest, ReadResponseUntilCr) {
  ASSERT_TRUE(link.OpenPort(L"COM5:"));
  farEnd = std::thread([this] { Send(GetParam().reply, GetParam().gapMs); });
  BYTE buffer[100];
  int length = 0;
  const BOOL result =
      link.ReadResponse(buffer, sizeof buffer, &length, GetParam().timeoutMs, kReadUntilCr);
  farEnd.join();
  EXPECT_EQ(result, GetParam().result);
  if (result) {
    EXPECT_EQ(std::string(buffer, buffer + length), GetParam().reply);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Platform, PacingTest,
    ::testing::Values(PacingCase{"WholeReplyAtOnce", "0\r", 0, 500, TRUE},
                      // A line that trickles a byte a millisecond is still gathered into one
                      // read: its first "\r" does not end the reply early.
                      PacingCase{"ByteEveryMillisecond", "REV: TQZ0.2.9\r\n0\r", 1, 3000, TRUE},
                      // Bytes far apart are single-byte reads, which are not a reply.
                      PacingCase{"SingleBytesFarApart", "0\r", 50, 500, FALSE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
