// Whether the flash holds firmware after a download, and what a restart starts: the firmware,
// or the boot downloader when a download was cut short or left holes (or, with a boot code that
// starts any image, whatever the flash holds).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "firmware_image/firmware_image.h"
#include "wire.h"

namespace {

using simtest::Bytes;
using simtest::DlFrame;
using simtest::Hex;
using simtest::Start;
using simtest::Text;
using simtest::Wire;

constexpr std::size_t kBlock = 512;
constexpr const char* kNewVersion = "TQZ0.3.7";

// A small image in the form the loader sends: whole blocks, some of them all 0xFF.
const Bytes& Image() {
  static const Bytes image = [] {
    Bytes bytes = fwimage::Generate(kNewVersion, 9 * kBlock + 100);
    bytes.resize(10 * kBlock, 0xFF);
    return bytes;
  }();
  return image;
}
constexpr std::uint32_t kBlocks = 10;

bool Blank(std::uint32_t block) {
  const auto at = Image().begin() + block * kBlock;
  return std::all_of(at, at + kBlock, [](std::uint8_t b) { return b == 0xFF; });
}

// One block write of the image; the downloader's answer.
Bytes Write(Wire& w, std::uint32_t block) {
  Bytes packet = simtest::BlockWrite(block * kBlock);
  std::copy_n(Image().begin() + block * kBlock, kBlock, packet.begin() + 6);
  return w.Dl(packet);
}

// Blocks `first` to `last` (not included) as the loader sends them: the blank ones left out.
void Send(Wire& w, std::uint32_t first, std::uint32_t last = kBlocks) {
  for (std::uint32_t b = first; b < last; ++b) {
    if (!Blank(b)) Write(w, b);
  }
}

// Past the end of a boot that started with the last request's reply.
void Boot(Wire& w) {
  w.Wait(w.modem.GetSettings().bootUs + 100'000);
}

void Close(Wire& w) {
  EXPECT_EQ(w.Dl(Hex("0A")), DlFrame(Hex("02")));
}

struct FlashCase {
  const char* name;
  std::function<void(sim::Settings&)> configure;  // may be null
  std::function<void(Wire&)> history;             // from the start state to the last restart
  bool firmware;                                  // the flash holds the new image, and runs it
  bool factoryNv;                                 // the NV items fell back to the defaults
};

void PrintTo(const FlashCase& c, std::ostream* os) {
  *os << c.name;
}

class ModemFlashTest : public ::testing::TestWithParam<FlashCase> {};

TEST_P(ModemFlashTest, RestartRunsTheFirmwareOnlyAfterAWholeDownload) {
  const FlashCase& c = GetParam();
  sim::Settings settings;
  if (c.configure) c.configure(settings);
  Wire wire(settings);
  c.history(wire);
  Boot(wire);

  EXPECT_EQ(wire.modem.HasFirmware(), c.firmware);
  EXPECT_EQ(wire.modem.Nv(),
            c.factoryNv ? sim::NvStore::FactoryDefaults() : wire.modem.OriginalNv());
  if (c.firmware) {
    EXPECT_EQ(wire.modem.State(), sim::ModemState::kAt);
    EXPECT_TRUE(std::equal(Image().begin(), Image().end(), wire.modem.Flash().begin()));
    EXPECT_EQ(wire.At("ATE0V0\r"), Text("ATE0V0\r0\r"));
    EXPECT_EQ(wire.At("AT+GMR\r"), Text("REV: TQZ0.3.7\r\n0\r"));
    return;
  }
  // The boot downloader: no AT command, no DM request at either speed, only its own requests.
  EXPECT_EQ(wire.modem.State(), sim::ModemState::kDownloader);
  EXPECT_EQ(wire.modem.FirmwareVersion(), "");
  EXPECT_EQ(wire.At("ATE0V0\r"), Bytes{});
  EXPECT_EQ(wire.Exchange(simtest::DmRequest(Hex("29 01 00")), sim::Modem::kDmBaud), Bytes{});
  EXPECT_EQ(wire.Exchange(simtest::DmRequest(Hex("29 01 00")), sim::Modem::kDownloaderBaud),
            Bytes{});
  EXPECT_EQ(wire.Dl(Hex("4B 0F 00 00")), Bytes{});
  EXPECT_EQ(Write(wire, 0), DlFrame(Hex("11 00")));
  // And a whole download closed from here brings the firmware back.
  Send(wire, 1);
  Close(wire);
  Boot(wire);
  EXPECT_EQ(wire.modem.State(), sim::ModemState::kAt);
  EXPECT_EQ(wire.At("AT+GMR\r"), Text("AT+GMR\r\r\nREV: TQZ0.3.7\r\n\r\nOK\r\n"));
}

auto FaultyBlock(sim::BlockFault fault, int attempts) {
  return [fault, attempts](sim::Settings& s) {
    s.faults.blockFault = fault;
    s.faults.faultyBlocks = {3};
    s.faults.blockFaultAttempts = attempts;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Sim, ModemFlashTest,
    ::testing::Values(
        FlashCase{"WholeDownloadClosed", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0);
                    Close(w);
                  },
                  true, true},
        // A loader killed between two blocks: the closing request of whoever comes next (a
        // probe) finds half an image, however whole the blocks it heard were.
        FlashCase{"LoaderGoneMidDownloadThenAnotherCloses", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0, kBlocks / 2);
                    w.modem.LineClosed();
                    Close(w);
                  },
                  false, false},
        // A line closed before the first block (the loader that switched it, or a probe) leaves
        // nothing cut short: the next loader's whole download counts.
        FlashCase{"LineClosedBeforeTheFirstBlock", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    w.modem.LineClosed();
                    Send(w, 0);
                    Close(w);
                  },
                  true, true},
        FlashCase{"SwitchedToTheDownloaderThenPowerCut", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    w.PowerCycle();
                  },
                  false, false},
        FlashCase{"BlockWritesStopThenPowerCut", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0, kBlocks / 2);
                    w.PowerCycle();
                  },
                  false, false},
        FlashCase{"ClosingRequestNeverComes", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0);
                    w.PowerCycle();
                  },
                  false, false},
        FlashCase{"ClosingUnansweredStillBootsAWholeDownload",
                  [](sim::Settings& s) { s.faults.closingUnanswered = true; },
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0);
                    EXPECT_EQ(w.Dl(Hex("0A")), Bytes{});
                  },
                  true, true},
        FlashCase{"ModemGoneMidDownloadThenPowerCut",
                  [](sim::Settings& s) {
                    s.faults.vanish = sim::VanishPoint::kAfterBlock;
                    s.faults.vanishAfterBlocks = 2;
                  },
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0);
                    EXPECT_EQ(w.modem.State(), sim::ModemState::kGone);
                    w.PowerCycle();
                  },
                  false, false},
        FlashCase{"ClosedWithABlockRejectedAtEveryAttempt",
                  FaultyBlock(sim::BlockFault::kReject, sim::Faults::kAlways),
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0);
                    Write(w, 3);
                    w.modem.GetFaults().blockFault = sim::BlockFault::kNone;
                    Close(w);
                  },
                  false, false},
        FlashCase{"ClosedWithABlockUnansweredAtEveryAttempt",
                  FaultyBlock(sim::BlockFault::kSilent, sim::Faults::kAlways),
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0);
                    w.modem.GetFaults().blockFault = sim::BlockFault::kNone;
                    Close(w);
                  },
                  false, false},
        FlashCase{"ClosedWithABlockRefusedWithTheNak", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0, 3);
                    w.modem.GetFaults().replyFaults = {{0x11, sim::ReplyFault::kRefused, 1}};
                    EXPECT_EQ(Write(w, 3), DlFrame(Hex("03 00 02")));
                    Send(w, 4);
                    Close(w);
                  },
                  false, false},
        FlashCase{"ClosedAfterARejectedBlockWasWrittenAgain",
                  FaultyBlock(sim::BlockFault::kReject, 1),
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0);
                    EXPECT_EQ(Write(w, 3), DlFrame(Hex("11 00")));
                    Close(w);
                  },
                  true, true},
        FlashCase{"ClosedWithoutBlockZero", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 1);
                    Close(w);
                  },
                  false, false},
        // A restart starts the download afresh: block 0 of the download before it counts not.
        FlashCase{"BlockZeroOnlyBeforeTheRestart", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0, 1);
                    w.PowerCycle();
                    Boot(w);
                    Send(w, 1);
                    Close(w);
                  },
                  false, false},
        FlashCase{"CutShortThenWholeAfterTheRestart", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0, kBlocks / 2);
                    w.PowerCycle();
                    Boot(w);
                    Send(w, 0);
                    Close(w);
                  },
                  true, true},
        FlashCase{"PowerCutWithFirmware", nullptr,
                  [](Wire& w) {
                    w.Reach(Start::kDownloader);
                    Send(w, 0);
                    Close(w);
                    Boot(w);
                    w.modem.Nv() = w.modem.OriginalNv();  // as the restore leaves them
                    w.Reach(Start::kDmUnlocked);
                    w.PowerCycle();
                  },
                  true, false},
        FlashCase{"StartedInTheDownloaderThenPowerCut",
                  [](sim::Settings& s) { s.startInDownloader = true; },
                  [](Wire& w) {
                    EXPECT_EQ(w.modem.State(), sim::ModemState::kDownloader);
                    Send(w, 0, 2);
                    w.PowerCycle();
                  },
                  false, false},
        FlashCase{"StartedInTheDownloaderThenWholeDownload",
                  [](sim::Settings& s) { s.startInDownloader = true; },
                  [](Wire& w) {
                    Send(w, 0);
                    Close(w);
                  },
                  true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The boot code of --boot-any-image does not ask whether a download was whole: it starts
// whatever the flash holds with a version marker (block 0, written first). Each history runs
// with the default boot code and with that one.
struct AnyImageCase {
  const char* name;
  std::function<void(sim::Settings&)> configure;  // may be null
  std::function<void(Wire&)> history;
  const char* byDefault;  // the version reported after the restart; "": in the boot downloader
  const char* anyImage;   // the same with --boot-any-image
  bool factoryNv;         // with --boot-any-image: the NV items fell back to the defaults
};

void PrintTo(const AnyImageCase& c, std::ostream* os) {
  *os << c.name;
}

class BootAnyImageTest : public ::testing::TestWithParam<AnyImageCase> {};

TEST_P(BootAnyImageTest, StartsWhateverTheFlashHolds) {
  const AnyImageCase& c = GetParam();
  for (const bool anyImage : {false, true}) {
    SCOPED_TRACE(anyImage ? "--boot-any-image" : "default boot code");
    sim::Settings settings;
    if (c.configure) c.configure(settings);
    settings.bootAnyImage = anyImage;
    Wire wire(settings);
    c.history(wire);
    Boot(wire);
    const std::string version = anyImage ? c.anyImage : c.byDefault;
    if (version.empty()) {
      EXPECT_EQ(wire.modem.State(), sim::ModemState::kDownloader);
      EXPECT_FALSE(wire.modem.HasFirmware());
      EXPECT_EQ(wire.At("ATE0V0\r"), Bytes{});
      continue;
    }
    EXPECT_EQ(wire.modem.State(), sim::ModemState::kAt);
    EXPECT_TRUE(wire.modem.HasFirmware());
    EXPECT_EQ(wire.At("ATE0V0\r"), Text("ATE0V0\r0\r"));
    EXPECT_EQ(wire.At("AT+GMR\r"), Text("REV: " + version + "\r\n0\r"));
    if (anyImage) {
      EXPECT_EQ(wire.modem.Nv(),
                c.factoryNv ? sim::NvStore::FactoryDefaults() : wire.modem.OriginalNv());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, BootAnyImageTest,
    ::testing::Values(
        AnyImageCase{"WholeDownloadClosed", nullptr,
                     [](Wire& w) {
                       w.Reach(Start::kDownloader);
                       Send(w, 0);
                       Close(w);
                     },
                     kNewVersion, kNewVersion, true},
        AnyImageCase{"LoaderGoneMidDownloadThenAnotherCloses", nullptr,
                     [](Wire& w) {
                       w.Reach(Start::kDownloader);
                       Send(w, 0, kBlocks / 2);
                       w.modem.LineClosed();
                       Close(w);
                     },
                     "", kNewVersion, true},
        AnyImageCase{"BlockWritesStopThenPowerCut", nullptr,
                     [](Wire& w) {
                       w.Reach(Start::kDownloader);
                       Send(w, 0, kBlocks / 2);
                       w.PowerCycle();
                     },
                     "", kNewVersion, true},
        AnyImageCase{"ClosedWithABlockRejectedAtEveryAttempt",
                     FaultyBlock(sim::BlockFault::kReject, sim::Faults::kAlways),
                     [](Wire& w) {
                       w.Reach(Start::kDownloader);
                       Send(w, 0);
                       Close(w);
                     },
                     "", kNewVersion, true},
        // Nothing written yet: the flash still holds the firmware the modem came with.
        AnyImageCase{"SwitchedToTheDownloaderThenPowerCut", nullptr,
                     [](Wire& w) {
                       w.Reach(Start::kDownloader);
                       w.PowerCycle();
                     },
                     "", sim::Modem::kFactoryVersion, false},
        // Erased by the first block, and block 0 never written: nothing to start.
        AnyImageCase{"ClosedWithoutBlockZero", nullptr,
                     [](Wire& w) {
                       w.Reach(Start::kDownloader);
                       Send(w, 1);
                       Close(w);
                     },
                     "", "", false},
        AnyImageCase{"StartedInTheDownloaderThenPowerCut",
                     [](sim::Settings& s) { s.startInDownloader = true; },
                     [](Wire& w) { w.PowerCycle(); }, "", "", false},
        AnyImageCase{"StartedInTheDownloaderTwoBlocksThenPowerCut",
                     [](sim::Settings& s) { s.startInDownloader = true; },
                     [](Wire& w) {
                       Send(w, 0, 2);
                       w.PowerCycle();
                     },
                     "", kNewVersion, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModemFlash, StartedInTheDownloaderWithAnErasedFlashAndItsOwnNvItems) {
  sim::Settings settings;
  settings.startInDownloader = true;
  settings.nvSeed = 5;
  Wire wire(settings);
  EXPECT_EQ(wire.modem.State(), sim::ModemState::kDownloader);
  EXPECT_FALSE(wire.modem.HasFirmware());
  EXPECT_TRUE(std::all_of(wire.modem.Flash().begin(), wire.modem.Flash().end(),
                          [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(wire.modem.Nv(), sim::NvStore::Original(5));
  EXPECT_EQ(wire.modem.OriginalNv(), sim::NvStore::Original(5));
}

// A power cut while a reply goes out: the rest of it is lost, and nothing is heard until the
// boot has ended.
TEST(ModemFlash, PowerCutLosesWhatWasNotSentAndSilencesTheBoot) {
  Wire wire;
  wire.modem.Receive(10'000, reinterpret_cast<const std::uint8_t*>("AT+GMR\r"), 7,
                     sim::Modem::kAtBaud);
  wire.modem.PowerCycle(10'500);
  EXPECT_TRUE(wire.modem.TakeOutput().empty());
  wire.nowUs = 10'500;
  EXPECT_EQ(wire.At("AT\r"), Bytes{});
  Boot(wire);
  EXPECT_EQ(wire.At("AT\r"), Text("AT\r\r\nOK\r\n"));
  EXPECT_EQ(wire.modem.ResetCount(), 1);
}

}  // namespace
