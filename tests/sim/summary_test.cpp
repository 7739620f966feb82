// The modem's summary at the end of a run: what a test reads from it to tell that the flash
// holds the new firmware and that no NV item changed.
#include <gtest/gtest.h>

#include <functional>

#include "sim/event_log.h"
#include "wire.h"

namespace {

using simtest::Bytes;
using simtest::Start;
using simtest::Wire;

// An NV write of item 0x0025 instance 2 with `fill` in its data after the index.
void WriteItem(Wire& w, std::uint8_t fill) {
  // Request with command 0x27, the NV write, for item 0x0025 instance 2; bytes 4 up to 131 of it,
  // 127 bytes in all, are then set to `fill`.
  Bytes write = simtest::NvRequest(0x27, 0x0025, 2);
  std::fill(write.begin() + 4, write.begin() + 131, fill);
  w.Dm(write);
}

// The original content of item 0x0025 instance 2 written back.
void WriteItemBack(Wire& w) {
  Bytes write = simtest::NvRequest(0x27, 0x0025, 2);
  // The original is looked up by the same key and dereferenced without a check, so the item must
  // exist in the original store made from the wire's seed; its bytes are copied in from offset 3.
  const auto& data = *w.modem.OriginalNv().Find(sim::NvKey{0x0025, 2});
  std::copy(data.begin(), data.end(), write.begin() + 3);
  w.Dm(write);
}

// One row of the table: a seed, the traffic to run on a fresh Wire, and the summary lines that
// must then appear.
struct SummaryCase {
  const char* name;
  std::uint64_t nvSeed;
  std::function<void(Wire&)> run;
  // Each is searched for with a newline before and after it, so part of a line gives no match, and
  // the header, which has no newline before it, cannot be listed here.
  std::vector<const char*> lines;  // each a whole line of the summary
  // Only the NoSerial case sets this.
  bool noSerial = false;
};

// Lets googletest show a case by its name in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) {
  *os << c.name;
}

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, TellsTheFirmwareAndTheNvItemsChanged) {
  const SummaryCase& c = GetParam();
  sim::Settings settings;
  settings.nvSeed = c.nvSeed;
  settings.noSerial = c.noSerial;
  Wire wire(settings);
  c.run(wire);
  const std::string summary = sim::Summary(wire.modem, "");
  // rfind from position 0 can only match at the very start, so this checks that the summary begins
  // with its header line.
  EXPECT_EQ(summary.rfind("vkm310-modem-sim: summary\n", 0), 0u) << summary;
  for (const char* line : c.lines) {
    EXPECT_NE(summary.find(std::string("\n") + line + "\n"), std::string::npos)
        << line << " not in\n"
        << summary;
  }
}

// Each instance is named after its case, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Sim, SummaryTest,
    ::testing::Values(
        SummaryCase{
            "Untouched",
            sim::NvStore::kDefaultSeed,
            [](Wire&) {},
            {"  state: AT, resets: 0", "  firmware in the flash: TQZ0.2.9", "  serial: 910A2DEC890",
             "  NV seed: 1", "  NV items differing from the original: none"}},
        SummaryCase{"NoSerial", 9, [](Wire&) {}, {"  serial: none", "  NV seed: 9"}, true},
        SummaryCase{"ItemRead",
                    9,
                    [](Wire& w) {
                      w.Reach(Start::kDmUnlocked);
                      // A read alone leaves the item as it was, so the count of differing items
                      // stays at none.
                      w.Dm(simtest::NvRequest(0x26, 0x0025, 2));
                    },
                    {"  serial: AEAF52FEBE7", "  NV seed: 9",
                     "  NV items differing from the original: none"}},
        SummaryCase{"ItemWritten",
                    9,
                    [](Wire& w) {
                      w.Reach(Start::kDmUnlocked);
                      WriteItem(w, 0x33);
                    },
                    {"  NV items differing from the original: 1 (0x0025/2)"}},
        SummaryCase{"ItemWrittenThenPutBack",
                    9,
                    [](Wire& w) {
                      w.Reach(Start::kDmUnlocked);
                      WriteItem(w, 0x33);
                      // Writing the original bytes back brings the count to none again: the case
                      // checks that the summary compares content with the original, not whether a
                      // write happened.
                      WriteItemBack(w);
                    },
                    {"  NV items differing from the original: none"}},
        SummaryCase{"MidDownload",
                    sim::NvStore::kDefaultSeed,
                    [](Wire& w) { w.Reach(Start::kDownloader); },
                    {"  state: downloader, resets: 0", "  firmware in the flash: none",
                     "  NV items differing from the original: none"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
