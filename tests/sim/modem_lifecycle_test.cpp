// Resets, boots and what survives them: the AT defaults, the NV items, the flash and the
// version the modem reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "firmware_image/firmware_image.h"
#include "wire.h"

namespace {

using simtest::Bytes;
using simtest::Hex;
using simtest::Start;
using simtest::Text;

// Items whose data is all zero but for an instance index.
int ZeroItems(const sim::NvStore& store) {
  int zero = 0;
  for (const auto& key : store.Differences(sim::NvStore{})) {
    const auto& data = *store.Find(key);
    if (std::all_of(data.begin() + 1, data.end(), [](std::uint8_t b) { return b == 0; })) ++zero;
  }
  return zero;
}

// A reset asked for in the AT state or in DM; the download's closing request is in
// modem_flash_test.cpp.
struct ResetCase {
  const char* name;
  Start start;
  Bytes request;
  std::uint32_t baud;
};

void PrintTo(const ResetCase& c, std::ostream* os) {
  *os << c.name;
}

class ModemResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ModemResetTest, SilentForTheBootTimeThenVerboseAtState) {
  const ResetCase& c = GetParam();
  sim::Settings settings;
  settings.bootUs = 2'000'000;
  simtest::Wire wire(settings);
  wire.Reach(c.start);
  EXPECT_FALSE(wire.Exchange(c.request, c.baud).empty());  // the request is acknowledged
  EXPECT_EQ(wire.modem.ResetCount(), 1);
  EXPECT_EQ(wire.modem.State(), sim::ModemState::kBooting);

  wire.Wait(1'900'000);
  EXPECT_TRUE(wire.At("AT\r").empty());
  wire.Wait(200'000);
  EXPECT_EQ(wire.At("AT\r"), Text("AT\r\r\nOK\r\n"));
  EXPECT_FALSE(wire.modem.Offline());
  EXPECT_FALSE(wire.modem.Unlocked());
  EXPECT_EQ(wire.modem.Nv(), wire.modem.OriginalNv());
}

INSTANTIATE_TEST_SUITE_P(
    Sim, ModemResetTest,
    ::testing::Values(ResetCase{"AtCommand", Start::kAtNumeric, Text("AT$KXMODE=RESET\r"),
                                sim::Modem::kAtBaud},
                      ResetCase{"DmModeChange", Start::kDmUnlocked,
                                simtest::DmRequest(Hex("29 02 00")), sim::Modem::kDmBaud}),
    [](const auto& info) { return std::string(info.param.name); });

// Every key of a store and its data, in one number (FNV-1a).
std::uint64_t Digest(const sim::NvStore& store) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  auto put = [&h](std::uint8_t b) {
    h ^= b;
    h *= 0x100000001B3ull;
  };
  for (const sim::NvKey& key : store.Differences(sim::NvStore{})) {
    put(key.item & 0xFF);
    put(key.item >> 8);
    put(key.instance);
    for (std::uint8_t b : *store.Find(key)) put(b);
  }
  return h;
}

// Backup files and tests were made from this content: it must not move.
TEST(ModemNvStore, DefaultSeedKeepsItsContentByteForByte) {
  EXPECT_EQ(Digest(sim::NvStore::Original()), 0xC8574CE7BD8E7247ull);
  EXPECT_EQ(sim::NvStore::Original(sim::NvStore::kDefaultSeed), sim::NvStore::Original());
  EXPECT_EQ(sim::Modem().OriginalNv(), sim::NvStore::Original());
}

TEST(ModemNvStore, EachSeedGivesTheSameItemsOtherContentAndAlwaysTheSame) {
  const sim::NvStore base = sim::NvStore::Original();
  const std::vector<sim::NvKey> keys = base.Differences(sim::NvStore{});
  for (std::uint64_t seed : {0ull, 2ull, 3ull, 7ull, 1ull << 40}) {
    SCOPED_TRACE(seed);
    const sim::NvStore store = sim::NvStore::Original(seed);
    EXPECT_EQ(store, sim::NvStore::Original(seed));
    EXPECT_EQ(store.Differences(sim::NvStore{}), keys);  // the modem reads the same items
    // Only items left all zero under both seeds may agree.
    EXPECT_GE(store.Differences(base).size(), keys.size() - keys.size() / 6 - 1);
    EXPECT_EQ(store.Differences(sim::NvStore::FactoryDefaults()).size(), keys.size());
    // What the backup must carry under every seed: bytes that travel stuffed, instance
    // indices, items wholly zero.
    const auto& first = *store.Find(sim::NvKey{0x006B, 0});  // the list's first item
    EXPECT_EQ(first[0], 0x7E);
    EXPECT_EQ(first[1], 0x7D);
    EXPECT_EQ((*store.Find(sim::NvKey{0x0021, 4}))[0], 4);
    EXPECT_GT(ZeroItems(store), 0);
  }
}

TEST(ModemNvStore, ModemReadsOutTheItemsOfItsSeed) {
  sim::Settings settings;
  settings.nvSeed = 7;
  simtest::Wire wire(settings);
  EXPECT_EQ(wire.modem.OriginalNv(), sim::NvStore::Original(7));
  EXPECT_EQ(wire.modem.Nv(), sim::NvStore::Original(7));
  wire.Reach(Start::kDmUnlocked);
  Bytes expected = simtest::NvRequest(0x26, 0x006B);
  const sim::NvStore seven = sim::NvStore::Original(7);
  const auto& data = *seven.Find(sim::NvKey{0x006B, 0});
  std::copy(data.begin(), data.end(), expected.begin() + 3);
  EXPECT_EQ(wire.Dm(simtest::NvRequest(0x26, 0x006B)), simtest::DmReply(expected));
  EXPECT_NE(data, *sim::NvStore::Original().Find(sim::NvKey{0x006B, 0}));
}

TEST(ModemNvStore, FactoryDefaultsDifferFromEveryOriginalItem) {
  const sim::NvStore original = sim::NvStore::Original();
  EXPECT_EQ(original.Size(), 51u);
  EXPECT_EQ(original.Differences(sim::NvStore::FactoryDefaults()).size(), 51u);
  // Instance data starts with the instance index; some items are wholly zero.
  EXPECT_EQ((*original.Find(sim::NvKey{0x0021, 4}))[0], 4);
  EXPECT_GT(ZeroItems(original), 0);
}

TEST(ModemNvStore, WrittenItemIsReadBackAndUnknownItemIsRefused) {
  simtest::Wire wire;
  wire.Reach(Start::kDmUnlocked);
  Bytes write = simtest::NvRequest(0x27, 0x0025, 2);
  write[4] = 0x7E;
  write[130] = 0x7D;
  EXPECT_EQ(wire.Dm(write), simtest::DmReply(write));
  Bytes read = write;
  read[0] = 0x26;
  EXPECT_EQ(wire.Dm(simtest::NvRequest(0x26, 0x0025, 2)), simtest::DmReply(read));
  ASSERT_EQ(wire.modem.Nv().Differences(wire.modem.OriginalNv()).size(), 1u);
  EXPECT_EQ(wire.modem.Nv().Differences(wire.modem.OriginalNv())[0], (sim::NvKey{0x25, 2}));

  Bytes unknown = simtest::NvRequest(0x27, 0x0002);
  unknown[3] = 1;
  const Bytes reply = wire.Dm(unknown);
  ASSERT_EQ(reply.size(), 136u);
  EXPECT_NE(reply[131], 0);
  EXPECT_EQ(wire.modem.Nv().Differences(wire.modem.OriginalNv()).size(), 1u);
}

// A download of an image shorter than the one in the flash: the blocks that are all 0xFF are
// not sent, and the old firmware must not show through them or after the new image.
TEST(ModemDownload, FlashHoldsTheNewImageAndItsVersionAfterTheBoot) {
  const std::size_t size = 300 * 512 + 100;
  std::vector<std::uint8_t> image = fwimage::Generate("TQZ0.3.7", size);
  image.resize((size + 511) / 512 * 512, 0xFF);
  simtest::Wire wire;
  wire.Reach(Start::kDownloader);
  int sent = 0;
  for (std::size_t at = 0; at < image.size(); at += 512) {
    if (std::all_of(&image[at], &image[at] + 512, [](std::uint8_t b) { return b == 0xFF; })) {
      continue;
    }
    Bytes packet = simtest::BlockWrite(static_cast<std::uint32_t>(at));
    std::copy_n(&image[at], 512, packet.begin() + 6);
    ASSERT_EQ(wire.Dl(packet), simtest::DlFrame(Hex("11 00"))) << "block at " << at;
    ++sent;
  }
  EXPECT_EQ(wire.modem.BlocksWritten(), sent);
  EXPECT_EQ(wire.Dl(Hex("0A")), simtest::DlFrame(Hex("02")));
  wire.Wait(wire.modem.GetSettings().bootUs);

  const auto& flash = wire.modem.Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  EXPECT_TRUE(std::all_of(flash.begin() + image.size(), flash.end(),
                          [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(wire.At("ATE0V0\r"), Text("ATE0V0\r0\r"));
  EXPECT_EQ(wire.At("AT+GMR\r"), Text("REV: TQZ0.3.7\r\n0\r"));
}

}  // namespace
