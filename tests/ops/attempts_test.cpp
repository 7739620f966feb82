// How many times each DM request of the engine goes out when the modem misbehaves, and what the
// operation leaves behind: every DM request is tried twice, a block three times, the SPC reply
// and the closing answer once judged are not asked again.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../support/nv_backup_text.h"
#include "file_text.h"
#include "ops/nv_backup_file.h"
#include "ops_fixture.h"

namespace {

using sim::ReplyFault;

enum class Op { kGoOffline, kBackup, kRestore, kDownload };

// What must hold after the operation, beside its result.
enum class After {
  kNothingMore,
  kEarlierBackupIntact,  // the backup file is the one from before, byte for byte
  kBackupComplete,       // the new backup has replaced it, one line per list entry
  kNoWriteNoReset,       // nothing written to the modem, no reset requested
  kNoReset,              // the restore stopped: no later write, no reset requested
  kRestoredAndReset,     // every item back and the reset requested
  kNoBlockSent,          // the download stopped before its first block
  kClosingSent,          // the closing request still went out, once answered
  kFlashWritten,         // the flash holds the image
};

struct AttemptCase {
  const char* name;
  Op op;
  sim::ReplyFaultRule fault;
  int sent;  // requests with the fault's command byte on the wire
  bool result;
  After after;
};

void PrintTo(const AttemptCase& c, std::ostream* os) {
  *os << c.name;
}

// An image of four blocks, none of them all 0xFF.
const std::vector<BYTE> kImage = [] {
  std::vector<BYTE> image(4 * 512);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<BYTE>(i * 7 + 1);
  return image;
}();

class AttemptsTest : public OpsTest, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(AttemptsTest, EachRequestIsTriedAsOftenAsItMay) {
  const AttemptCase& c = GetParam();
  Start();
  const std::string earlier = SoundBackup("E1");
  if (c.op == Op::kRestore) {
    ASSERT_TRUE(link.BackupNv());
    model().Nv() = sim::NvStore::FactoryDefaults();
  } else {
    Put(state.BackupPath(), earlier);
  }
  const std::string backupBefore = Slurp(state.BackupPath());
  model().GetWireLog()->Clear();
  model().GetFaults().replyFaults = {c.fault};

  bool result = false;
  switch (c.op) {
    case Op::kGoOffline:
      result = link.GoOffline();
      break;
    case Op::kBackup:
      result = link.BackupNv();
      break;
    case Op::kRestore:
      result = link.RestoreNv();
      break;
    case Op::kDownload:
      result = link.DownloadImageData(kImage.data(), static_cast<DWORD>(kImage.size()));
      break;
  }
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(Sent(c.fault.command), c.sent);

  switch (c.after) {
    case After::kNothingMore:
      break;
    case After::kEarlierBackupIntact:
      EXPECT_EQ(Slurp(state.BackupPath()), backupBefore);
      EXPECT_TRUE(nvfile::DatedCopies(state.BackupPath()).empty());
      break;
    case After::kBackupComplete: {
      const std::string backup = Slurp(state.BackupPath());
      EXPECT_EQ(std::count(backup.begin(), backup.end(), '\n'), 52);
      EXPECT_EQ(nvfile::DatedCopies(state.BackupPath()).size(), 1u);
      break;
    }
    case After::kNoWriteNoReset:
      EXPECT_EQ(Sent(0x27), 0);
      EXPECT_EQ(Sent(0x29), 0);
      EXPECT_EQ(model().Nv(), sim::NvStore::FactoryDefaults());
      break;
    case After::kNoReset:
      EXPECT_EQ(Sent(0x27), 2);  // the first item, twice; nothing after it
      EXPECT_EQ(Sent(0x29), 0);
      break;
    case After::kRestoredAndReset:
      EXPECT_EQ(model().Nv(), model().OriginalNv());
      EXPECT_GE(Sent(0x29), 1);
      break;
    case After::kNoBlockSent:
      EXPECT_EQ(Sent(0x11), 0);
      EXPECT_EQ(Sent(0x0A), 0);
      EXPECT_TRUE(backend().Line(1)->HostAt(38400));
      break;
    case After::kClosingSent:
      EXPECT_EQ(Sent(0x0A), 1);
      break;
    case After::kFlashWritten:
      EXPECT_TRUE(std::equal(kImage.begin(), kImage.end(), model().Flash().begin()));
      break;
  }
}

constexpr int kAlways = sim::Faults::kAlways;

INSTANTIATE_TEST_SUITE_P(
    Ops, AttemptsTest,
    ::testing::Values(
        // name                         op           command, fault, times    sent result after
        AttemptCase{"OfflineSilentOnce",
                    Op::kGoOffline,
                    {0x29, ReplyFault::kSilent, 1},
                    2,
                    true,
                    After::kNothingMore},
        AttemptCase{"OfflineNoEchoTwice",
                    Op::kGoOffline,
                    {0x29, ReplyFault::kNoEcho, 2},
                    2,
                    false,
                    After::kNothingMore},
        AttemptCase{"OfflineCutShortTwice",
                    Op::kGoOffline,
                    {0x29, ReplyFault::kCutShort, 2},
                    2,
                    false,
                    After::kNothingMore},
        AttemptCase{"SpcSilentOnceInBackup",
                    Op::kBackup,
                    {0x41, ReplyFault::kSilent, 1},
                    2,
                    true,
                    After::kBackupComplete},
        AttemptCase{"SpcBadFcsTwiceInBackup",
                    Op::kBackup,
                    {0x41, ReplyFault::kBadFcs, 2},
                    2,
                    false,
                    After::kEarlierBackupIntact},
        // A whole reply that is not 41 01 is judged once: there is no second attempt.
        AttemptCase{"SpcCutShortInBackup",
                    Op::kBackup,
                    {0x41, ReplyFault::kCutShort, 1},
                    1,
                    false,
                    After::kEarlierBackupIntact},
        AttemptCase{"SpcBadFcsOnceInRestore",
                    Op::kRestore,
                    {0x41, ReplyFault::kBadFcs, 1},
                    2,
                    true,
                    After::kRestoredAndReset},
        AttemptCase{"SpcSilentTwiceInRestore",
                    Op::kRestore,
                    {0x41, ReplyFault::kSilent, 2},
                    2,
                    false,
                    After::kNoWriteNoReset},
        AttemptCase{"NvReadSilentOnce",
                    Op::kBackup,
                    {0x26, ReplyFault::kSilent, 1},
                    52,
                    true,
                    After::kBackupComplete},
        AttemptCase{"NvReadBadFcsTwice",
                    Op::kBackup,
                    {0x26, ReplyFault::kBadFcs, 2},
                    2,
                    false,
                    After::kEarlierBackupIntact},
        AttemptCase{"NvReadNoEchoOnce",
                    Op::kBackup,
                    {0x26, ReplyFault::kNoEcho, 1},
                    52,
                    true,
                    After::kBackupComplete},
        AttemptCase{"NvReadNoEchoTwice",
                    Op::kBackup,
                    {0x26, ReplyFault::kNoEcho, 2},
                    2,
                    false,
                    After::kEarlierBackupIntact},
        // An echoing reply that is not a whole 133-byte item cannot be saved.
        AttemptCase{"NvReadCutShortOnce",
                    Op::kBackup,
                    {0x26, ReplyFault::kCutShort, 1},
                    52,
                    true,
                    After::kBackupComplete},
        AttemptCase{"NvReadCutShortTwice",
                    Op::kBackup,
                    {0x26, ReplyFault::kCutShort, 2},
                    2,
                    false,
                    After::kEarlierBackupIntact},
        AttemptCase{"NvWriteRefusedOnce",
                    Op::kRestore,
                    {0x27, ReplyFault::kRefused, 1},
                    52,
                    true,
                    After::kRestoredAndReset},
        AttemptCase{"NvWriteRefusedTwice",
                    Op::kRestore,
                    {0x27, ReplyFault::kRefused, 2},
                    2,
                    false,
                    After::kNoReset},
        AttemptCase{"NvWriteNoEchoTwice",
                    Op::kRestore,
                    {0x27, ReplyFault::kNoEcho, 2},
                    2,
                    false,
                    After::kNoReset},
        AttemptCase{"NvWriteSilentTwice",
                    Op::kRestore,
                    {0x27, ReplyFault::kSilent, 2},
                    2,
                    false,
                    After::kNoReset},
        AttemptCase{"ResetRefusedOnce",
                    Op::kRestore,
                    {0x29, ReplyFault::kRefused, 1},
                    2,
                    true,
                    After::kRestoredAndReset},
        // The modem took the reset but its answer did not echo it: it no longer hears the
        // second request.
        AttemptCase{"ResetTakenWithoutEcho",
                    Op::kRestore,
                    {0x29, ReplyFault::kNoEcho, 1},
                    2,
                    false,
                    After::kNothingMore},
        AttemptCase{"ResetSilentTwice",
                    Op::kRestore,
                    {0x29, ReplyFault::kSilent, 2},
                    2,
                    false,
                    After::kNothingMore},
        AttemptCase{"DownloadSwitchSilentOnce",
                    Op::kDownload,
                    {0x3A, ReplyFault::kSilent, 1},
                    2,
                    true,
                    After::kFlashWritten},
        // Any reply to the switch with a good FCS will do: its content is not examined.
        AttemptCase{"DownloadSwitchWithoutEcho",
                    Op::kDownload,
                    {0x3A, ReplyFault::kNoEcho, 1},
                    1,
                    true,
                    After::kFlashWritten},
        AttemptCase{"DownloadSwitchBadFcsTwice",
                    Op::kDownload,
                    {0x3A, ReplyFault::kBadFcs, 2},
                    2,
                    false,
                    After::kNoBlockSent},
        AttemptCase{"BlockSilentOnce",
                    Op::kDownload,
                    {0x11, ReplyFault::kSilent, 1},
                    5,
                    true,
                    After::kFlashWritten},
        // A block reply must hold 11 00: the first byte alone is no acknowledgement.
        AttemptCase{"BlockCutShortOnce",
                    Op::kDownload,
                    {0x11, ReplyFault::kCutShort, 1},
                    5,
                    true,
                    After::kFlashWritten},
        AttemptCase{"BlockRefusedAlways",
                    Op::kDownload,
                    {0x11, ReplyFault::kRefused, kAlways},
                    3 * 4,
                    false,
                    After::kClosingSent},
        AttemptCase{"ClosingSilentOnce",
                    Op::kDownload,
                    {0x0A, ReplyFault::kSilent, 1},
                    2,
                    true,
                    After::kFlashWritten},
        // The closing answer is judged by its first two bytes, 7E 02, not by its FCS.
        AttemptCase{"ClosingBadFcsAccepted",
                    Op::kDownload,
                    {0x0A, ReplyFault::kBadFcs, 1},
                    1,
                    true,
                    After::kFlashWritten},
        // Cut to nothing, the answer starts 7E 00; the modem restarts and hears no second one.
        AttemptCase{"ClosingCutShort",
                    Op::kDownload,
                    {0x0A, ReplyFault::kCutShort, 1},
                    2,
                    false,
                    After::kFlashWritten}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
