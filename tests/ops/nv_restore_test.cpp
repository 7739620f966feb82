/*
 * Tests that a restore sends the unlock (0x41) first, replays each item line of the backup as an
 * NV write (0x27) and then sends a reset (0x29). A missing backup stops it after the unlock. A
 * damaged or foreign backup is refused before any write or reset, and the link's file pointer is
 * cleared in every case.
 */
#include <fstream>
#include <string>
#include <vector>

#include "../support/nv_backup_text.h"
#include "file_text.h"
#include "ops_fixture.h"

namespace {

TEST_F(OpsTest, RestoreReplaysTheItemLinesThenResets) {
  sim::Settings settings;
  settings.faults.badNvItems = {0x6B};
  Start(settings);
  ASSERT_TRUE(link.BackupNv());
  // Clearing the faults means the single difference checked below can only come from the backup's
  // placeholder line for 0x6B.
  model().GetFaults().badNvItems.clear();
  model().Nv() = sim::NvStore::FactoryDefaults();  // as after new firmware has started
  // Emptying the recorded requests and progress, and noting the reset count, leaves only what the
  // restore itself does to be counted.
  requests.clear();
  progress.positions.clear();
  const int resets = model().ResetCount();

  ASSERT_TRUE(link.RestoreNv());
  // Every item read comes back; the one that was not read keeps its factory value.
  const auto differences = model().Nv().Differences(model().OriginalNv());
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences[0].item, 0x6B);
  ASSERT_EQ(requests.size(), 1u + 50u + 1u);  // SPC, 50 writes, reset
  EXPECT_EQ(requests.front()[0], 0x41);
  for (std::size_t i = 1; i <= 50; ++i) EXPECT_EQ(requests[i][0], 0x27);
  EXPECT_EQ(requests.back(), (std::vector<BYTE>{0x29, 0x02, 0x00}));
  EXPECT_EQ(model().ResetCount(), resets + 1);

  // Progress and pauses advance for the placeholder line too.
  ASSERT_EQ(progress.positions.size(), 53u);
  // The positions are one after the unlock, 100*i/52 for lines i = 1 to 51, then 100. In integer
  // division the first two are both 1, and index 51 is 98.
  EXPECT_EQ(progress.positions.front(), 100 / 52);
  EXPECT_EQ(progress.positions[1], 100 / 52);
  EXPECT_EQ(progress.positions[51], 100 * 51 / 52);
  EXPECT_EQ(progress.positions.back(), 100);
}

// The unlock goes out before the file is looked for, so exactly one request is seen.
TEST_F(OpsTest, RestoreWithoutFileSendsOnlyTheUnlock) {
  Start();
  EXPECT_FALSE(link.RestoreNv());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0][0], 0x41);
}

struct BadFileCase {
  const char* name;
  std::string content;
};

class RestoreBadFileTest : public OpsTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(RestoreBadFileTest, NothingIsWrittenAndNoResetSent) {
  Start();
  Put(state.BackupPath(), GetParam().content);
  const sim::NvStore before = model().Nv();
  EXPECT_FALSE(link.RestoreNv());
  EXPECT_EQ(Requests(0x27), 0);
  EXPECT_EQ(Requests(0x29), 0);
  EXPECT_EQ(model().Nv(), before);
  // A refused restore must still release the backup file.
  EXPECT_EQ(link.m_pBackupFile, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ops, RestoreBadFileTest,
    ::testing::Values(BadFileCase{"CutShort", SoundBackup().substr(0, SoundBackup().size() / 2)},
                      BadFileCase{"CutInsideALine",
                                  SoundBackup().substr(0, SoundBackup().size() - 3)},
                      BadFileCase{"OverLongLine", "51\n8527" + std::string(400, '1') + "\n"},
                      BadFileCase{"ForeignCommand", "2\n852720\n032902\n"},
                      BadFileCase{"NvReadInsteadOfWrite", "1\n85266B\n"},
                      BadFileCase{"NegativeCount", "-2\n852720\n"},
                      BadFileCase{"NoCount", "852720\n"},
                      // Nothing to replay is no backup of this list's items either.
                      BadFileCase{"CountZero", "0\n"},
                      BadFileCase{"AnotherItemList", "3\n852720\n8527210001\n0100\n"},
                      BadFileCase{"ItemsOutOfOrder",
                                  [] {
                                    std::vector<std::string> lines = BackupLines();
                                    std::swap(lines[1], lines[2]);
                                    return BackupText(lines);
                                  }()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
