/*
 * Runs CModemLink's image download against the simulated modem of the OpsTest fixture and checks
 * what the modem received. BlockAddresses pulls the block writes out of the logged requests, and
 * FlashHolds compares the simulated flash with the image. The tests cover the carried firmware
 * image, blocks that fail and are retried, a switch or closing request that goes unanswered, and
 * images of chosen sizes passed to DownloadImageData. Progress positions and beeps come from the
 * fixture's recorders.
 */
#include <algorithm>
#include <vector>

#include "data/firmware_image.h"
#include "ops_fixture.h"

namespace {

// Block addresses of the block writes the modem received, in order.
std::vector<DWORD> BlockAddresses(const std::vector<std::vector<BYTE>>& requests) {
  // Only requests of the block packet size whose first byte is 0x11 count as block writes. Bytes 2
  // to 5 hold the address high byte first, so 00 00 02 00 gives 512.
  std::vector<DWORD> addresses;
  for (const auto& r : requests) {
    if (r.size() == kBlockPacketSize && r[0] == 0x11)
      addresses.push_back(DWORD{r[2]} << 24 | DWORD{r[3]} << 16 | DWORD{r[4]} << 8 | r[5]);
  }
  return addresses;
}

// An image of `size` bytes in which no block is all 0xFF.
std::vector<BYTE> PatternImage(DWORD size) {
  std::vector<BYTE> image(size);
  // The i / 512 term shifts the pattern from block to block. For i = 513 the value is 513 * 7 + 1
  // = 3592, whose low byte is 0x08.
  for (DWORD i = 0; i < size; ++i) image[i] = static_cast<BYTE>(i * 7 + i / 512);
  return image;
}

// The image must lie at the start of the flash and every byte after it must still be 0xFF.
// std::equal assumes the flash is at least size bytes long.
bool FlashHolds(const sim::Modem& modem, const BYTE* image, DWORD size) {
  const auto& flash = modem.Flash();
  return std::equal(image, image + size, flash.begin()) &&
         std::all_of(flash.begin() + size, flash.end(), [](BYTE b) { return b == 0xFF; });
}

TEST_F(OpsTest, DownloadOfTheCarriedImage) {
  Start();
  ASSERT_TRUE(link.DownloadImage());
  const auto addresses = BlockAddresses(requests);
  // There are 2228 writes but 2246 progress positions, one per block. Blocks that are all 0xFF are
  // not sent, as BlockWithOneByteNotFfIsSent shows. The last address, 0x118A00, is block 2245
  // times 512.
  ASSERT_EQ(addresses.size(), 2228u);
  EXPECT_EQ(addresses.front(), 0u);
  EXPECT_EQ(addresses.back(), 0x118A00u);
  EXPECT_TRUE(FlashHolds(model(), kFirmwareImage, kFirmwareSize));

  // One position per block: 0 for blocks 1 to 21, 100 at block 2200, 102 at the last.
  ASSERT_EQ(progress.positions.size(), 2246u);
  EXPECT_EQ(progress.positions[20], 0);
  EXPECT_EQ(progress.positions[21], 1);
  EXPECT_EQ(progress.positions[2199], 100);
  EXPECT_EQ(progress.positions.back(), 102);
  EXPECT_EQ(backend().beeps, std::vector<UINT>(8, kSimpleBeep));
  // The closing request 0x0A comes last, after every block, and the switch request 0x3A comes
  // first.
  EXPECT_EQ(requests.back(), std::vector<BYTE>{0x0A});
  EXPECT_EQ(requests.front(), std::vector<BYTE>{0x3A});
}

// Each case makes block 5 faulty for a number of tries and states the expected result and how
// often that block is written.
struct BlockFaultCase {
  const char* name;
  sim::BlockFault fault;
  int attempts;  // faulty attempts per block
  bool result;
  int sent;  // block writes sent for the faulty block
};

class DownloadBlockFaultTest : public OpsTest,
                               public ::testing::WithParamInterface<BlockFaultCase> {};

TEST_P(DownloadBlockFaultTest, FailedBlocksAreRetriedAndReported) {
  const BlockFaultCase& c = GetParam();
  sim::Settings settings;
  settings.faults.blockFault = c.fault;
  // Block 5 starts at address 5 * 512 = 2560, the address counted on the next check.
  settings.faults.faultyBlocks = {5};
  settings.faults.blockFaultAttempts = c.attempts;
  Start(settings);
  EXPECT_EQ(link.DownloadImage(), c.result);
  const auto addresses = BlockAddresses(requests);
  // The count includes the try that succeeds. UnansweredTwice writes block 5 three times, so 2230
  // writes in all. The Always cases also stop at three writes, and the download goes on past the
  // block.
  EXPECT_EQ(std::count(addresses.begin(), addresses.end(), 5 * 512u), c.sent);
  ASSERT_EQ(addresses.size(), 2228u + c.sent - 1);
  // Address and source stay together after the faulty block; the modem still restarts.
  EXPECT_EQ(addresses.back(), 0x118A00u);
  // Even a failed download sends its closing request exactly once, and the progress still runs
  // through every block.
  EXPECT_EQ(Requests(0x0A), 1);
  EXPECT_EQ(progress.positions.size(), 2246u);
  if (c.result) {
    EXPECT_TRUE(FlashHolds(model(), kFirmwareImage, kFirmwareSize));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ops, DownloadBlockFaultTest,
    ::testing::Values(BlockFaultCase{"RejectedOnce", sim::BlockFault::kReject, 1, true, 2},
                      BlockFaultCase{"UnansweredTwice", sim::BlockFault::kSilent, 2, true, 3},
                      BlockFaultCase{"RejectedAlways", sim::BlockFault::kReject,
                                     sim::Faults::kAlways, false, 3},
                      BlockFaultCase{"UnansweredAlways", sim::BlockFault::kSilent,
                                     sim::Faults::kAlways, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The hook makes the modem silent once it sees the switch request, so both tries go unanswered. No
// block is sent and the host stays at 38400.
TEST_F(OpsTest, DownloadSwitchFailingTwiceSendsNoBlock) {
  Start();
  onRequest = [&](const std::vector<BYTE>& r) {
    if (r[0] == 0x3A) model().GetFaults().silent = true;
  };
  EXPECT_FALSE(link.DownloadImage());
  EXPECT_EQ(std::count_if(backend().traces.begin(), backend().traces.end(),
                          [](const std::string& t) { return t == "WaitCommResponse=3A(:)"; }),
            2);
  EXPECT_TRUE(BlockAddresses(requests).empty());
  EXPECT_TRUE(backend().Line(1)->HostAt(38400));  // the port speed is unchanged
}

TEST_F(OpsTest, ClosingRequestUnansweredTwiceFails) {
  sim::Settings settings;
  settings.faults.closingUnanswered = true;
  Start(settings);
  EXPECT_FALSE(link.DownloadImage());
  // The modem restarts after the first closing request and does not hear the second.
  EXPECT_EQ(
      std::count_if(backend().traces.begin(), backend().traces.end(),
                    [](const std::string& t) { return t.rfind("WaitCommResponse=A(", 0) == 0; }),
      2);
  // The closing failure is reported, but every block already reached the flash.
  EXPECT_TRUE(FlashHolds(model(), kFirmwareImage, kFirmwareSize));
}

struct ImageCase {
  const char* name;
  DWORD size;
  std::vector<DWORD> expectedAddresses;  // empty: not checked
  std::size_t blocks;                    // block writes sent
};

class DownloadImageSizeTest : public OpsTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(DownloadImageSizeTest, BlocksFollowTheImage) {
  const ImageCase& c = GetParam();
  std::vector<BYTE> image = PatternImage(c.size);
  Start();
  ASSERT_TRUE(link.DownloadImageData(image.data(), c.size));
  const auto addresses = BlockAddresses(requests);
  EXPECT_EQ(addresses.size(), c.blocks);
  if (!c.expectedAddresses.empty()) {
    EXPECT_EQ(addresses, c.expectedAddresses);
  }
  // Only the first 0x400000 bytes can reach the flash. For CutAtTheFlashWindow, 8194 image blocks
  // give 8192 writes.
  const DWORD written = std::min<DWORD>(c.size, 0x400000);
  EXPECT_TRUE(FlashHolds(model(), image.data(), written));
}

// LastBlockFilled has 700 bytes, so two writes are sent. FlashHolds then requires the flash past
// byte 700 to read 0xFF.
INSTANTIATE_TEST_SUITE_P(Ops, DownloadImageSizeTest,
                         ::testing::Values(ImageCase{"WholeBlocks", 1536, {0, 512, 1024}, 3},
                                           ImageCase{"LastBlockFilled", 700, {0, 512}, 2},
                                           ImageCase{
                                               "CutAtTheFlashWindow", 0x400000 + 1024, {}, 8192}),
                         [](const auto& info) { return std::string(info.param.name); });

// With three blocks, every block moves the position by one. With the carried image, the first 21
// blocks all stay at 0.
TEST_F(OpsTest, SmallImageStillMovesTheProgress) {
  std::vector<BYTE> image(3 * 512, 0x00);
  Start();
  ASSERT_TRUE(link.DownloadImageData(image.data(), image.size()));
  EXPECT_EQ(progress.positions, (std::vector<int>{1, 2, 3}));
}

// Blocks 0 and 2 are all 0xFF and are not written, yet each still moves the progress.
TEST_F(OpsTest, BlockWithOneByteNotFfIsSent) {
  std::vector<BYTE> image(3 * 512, 0xFF);
  image[512 + 300] = 0x00;
  Start();
  ASSERT_TRUE(link.DownloadImageData(image.data(), image.size()));
  EXPECT_EQ(BlockAddresses(requests), std::vector<DWORD>{512});
  EXPECT_EQ(progress.positions, (std::vector<int>{1, 2, 3}));
}

}  // namespace
