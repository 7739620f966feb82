// The bench's own AT probe on a pseudo-terminal, driven as the bench's poll loop drives it: Read
// whenever poll says the descriptor has something, until the probe is decided or its time is
// up. A raw line hands over what has come so far, so an answer may arrive a byte at a time (a
// modem paced at the line rate, an adapter's packets); a line that hangs up decides at once.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/at_probe.h"
#include "platform/linux/monotonic_time.h"
#include "platform/linux/pseudo_terminal.h"

namespace {

using platform::linux_backend::PseudoTerminal;

bench::Ms Now() {
  return platform::linux_backend::MonotonicNs() / 1'000'000;
}

struct ProbeEnd {
  bool decided = false;  // by Read, before the time-out
  bool answered = false;
  int reads = 0;  // calls of Read
  bench::Ms tookMs = 0;
};

// Runs the probe on `line` while `far` plays the far end.
ProbeEnd Probe(PseudoTerminal& line, const std::function<void()>& far) {
  bench::AtProbe probe;
  ProbeEnd end;
  const bench::Ms start = Now();
  EXPECT_EQ(probe.Begin(line.SlavePath(), start), bench::AtProbe::Begun::kSent);
  std::thread farEnd(far);
  while (!probe.TimedOut(Now())) {
    pollfd fd{probe.Descriptor(), POLLIN, 0};
    const int waitMs = static_cast<int>(std::max<bench::Ms>(0, probe.Deadline() - Now()));
    if (poll(&fd, 1, waitMs) <= 0 || fd.revents == 0) continue;
    ++end.reads;
    if (probe.Read(Now())) {
      end.decided = true;
      break;
    }
  }
  end.answered = probe.Answered();
  end.tookMs = Now() - start;
  probe.End();
  farEnd.join();
  return end;
}

// What the far end sends after the probe: each piece after a pause of `gapMs`.
void Send(const PseudoTerminal& line, const std::vector<std::string>& pieces, int gapMs) {
  for (const std::string& piece : pieces) {
    (void)!write(line.Master(), piece.data(), piece.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
  }
}

struct AnswerCase {
  const char* name;
  std::vector<std::string> pieces;
  int gapMs;
  bool answered;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class AtProbeAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AtProbeAnswer, DecidedByTheBurstThatComesBack) {
  const AnswerCase& c = GetParam();
  auto line = PseudoTerminal::Open();
  ASSERT_TRUE(line);
  const ProbeEnd end = Probe(*line, [&] { Send(*line, c.pieces, c.gapMs); });
  EXPECT_EQ(end.answered, c.answered) << end.reads << " reads";
  EXPECT_EQ(end.decided, c.answered);
}

INSTANTIATE_TEST_SUITE_P(
    Bench, AtProbeAnswer,
    ::testing::Values(AnswerCase{"WholeAnswer", {"0\r"}, 0, true},
                      // The first Read sees the first byte alone: the rest is still coming.
                      AnswerCase{"AnswerByteByByte", {"0", "\r"}, 5, true},
                      AnswerCase{"EchoThenResult", {"A", "TE0V0\r", "0\r"}, 2, true},
                      // Line noise: a lone byte, then nothing until the time-out.
                      AnswerCase{"LoneByte", {"0"}, 0, false},
                      // Bytes too far apart are no burst.
                      AnswerCase{"BytesFarApart", {"0", "\r"}, 200, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtProbeHangUp, DecidedAtOnceWithoutSpinning) {
  auto line = PseudoTerminal::Open();
  ASSERT_TRUE(line);
  const ProbeEnd end = Probe(*line, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    line->CloseMaster();
  });
  EXPECT_TRUE(end.decided);
  EXPECT_FALSE(end.answered);
  EXPECT_LT(end.tookMs, 1000);
  EXPECT_LT(end.reads, 5);
}

}  // namespace
