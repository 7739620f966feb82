// Which backup belongs to the modem in hand: the records of its serial, else those of its port
// that know no serial; never a record of another known serial; the newest by row id; its file
// only when its update was cut short and has not been repaired.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "../support/nv_backup_text.h"
#include "file_text.h"
#include "ops/nv_backup_record.h"
#include "ops/nv_record_choice.h"
#include "ops/nv_record_store.h"
#include "platform/process_identity.h"
#include "temp_state_folder.h"

namespace {

constexpr std::time_t kYear = 366 * 24 * 3600;

struct Made {
  const char* serial;
  int port;
  const char* outcome;
  bool repaired = false;
  bool alive = false;          // its program still runs
  std::time_t clockAhead = 0;  // how far the clock was ahead when it was made
  bool fileKept = true;        // its backup is still in the folder
  bool fileOfAnotherList = false;
};

struct ChoiceCase {
  const char* name;
  std::vector<Made> records;  // in the order they were made
  const char* serial;         // of the modem in hand
  int port;
  int newest;  // index in `records`; -1: no record of this modem
  bool file;   // its backup is chosen
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class ChooseForModemTest : public ::testing::TestWithParam<ChoiceCase> {
 protected:
  TempStateFolder state;
};

TEST_P(ChooseForModemTest, TakesOnlyThisModemsNewestRecord) {
  const ChoiceCase& c = GetParam();
  std::vector<std::string> files;
  std::vector<std::int64_t> ids;
  nvrecord::Store store;
  ASSERT_TRUE(store.Open(state.BackupPath()));
  for (std::size_t i = 0; i < c.records.size(); ++i) {
    const Made& m = c.records[i];
    char mark[24];
    std::snprintf(mark, sizeof mark, "%02zX", i + 1);
    // A backup of another item list (an earlier version's two items) is not sound here.
    const std::string content =
        m.fileOfAnotherList ? "2\n852720" + std::string(mark) + "\n0100\n" : SoundBackup(mark);
    char name[64];
    std::snprintf(name, sizeof name, "/vkm_bkup-20261201-100000-%04zu.tmp", i);
    files.push_back(state.Folder() + name);
    if (m.fileKept) Put(files.back(), content);

    nvrecord::Record r;
    r.serial = m.serial;
    r.port = m.port;
    r.version = "TQZ0.2.9";
    r.time = std::time(nullptr) + m.clockAhead;
    r.checksum = nvrecord::Checksum(content);
    r.program = "vkm310-loader";
    r.outcome = m.outcome;
    r.process = platform::SelfIdentity();
    if (!m.alive) r.process.startTicks += 1;  // the number now belongs to another process
    if (m.repaired) {
      r.repairedAt = std::time(nullptr);
      r.repairedBy = "vkm310-nv restore";
    }
    ASSERT_TRUE(store.Insert(r));
    ids.push_back(r.id);
  }

  const nvrecord::Choice choice = nvrecord::ChooseForModem(state.BackupPath(), c.serial, c.port);
  EXPECT_EQ(choice.hasRecord, c.newest >= 0);
  if (c.newest >= 0) {
    EXPECT_EQ(choice.newest.id, ids[static_cast<std::size_t>(c.newest)]);
  }
  EXPECT_EQ(choice.file, c.file ? files[static_cast<std::size_t>(c.newest)] : "");
}

const char kFailed[] = "failed at Download";

INSTANTIATE_TEST_SUITE_P(
    Ops, ChooseForModemTest,
    ::testing::Values(
        ChoiceCase{"SerialMatch", {{"A", 1, kFailed}, {"B", 1, kFailed}}, "A", 1, 0, true},
        ChoiceCase{
            "SerialMatchOnAnotherPort", {{"A", 2, kFailed}, {"", 1, kFailed}}, "A", 1, 0, true},
        ChoiceCase{"OtherSerialNeverTaken", {{"B", 1, kFailed}}, "A", 1, -1, false},
        ChoiceCase{"NoneOfTheSerialThenThePortsWithoutSerial",
                   {{"", 1, kFailed}, {"B", 1, kFailed}, {"", 2, kFailed}},
                   "A",
                   1,
                   0,
                   true},
        ChoiceCase{
            "UnknownSerialTakesThePort", {{"A", 1, kFailed}, {"", 2, kFailed}}, "", 1, 0, true},
        ChoiceCase{"NewestByRowIdNotByTime",
                   {{"", 1, kFailed, false, false, 0}, {"", 1, "done", false, false, -kYear}},
                   "",
                   1,
                   1,
                   false},
        ChoiceCase{"ARecordDatedAYearAheadIsNotTheNewest",
                   {{"", 1, "done", false, false, kYear}, {"", 1, kFailed}},
                   "",
                   1,
                   1,
                   true},
        ChoiceCase{"RepairedNotTaken", {{"A", 1, kFailed, true}}, "A", 1, 0, false},
        ChoiceCase{"DoneNotTaken", {{"A", 1, "done"}}, "A", 1, 0, false},
        ChoiceCase{"RunningNotTaken", {{"A", 1, "running", false, true}}, "A", 1, 0, false},
        ChoiceCase{"RunningWithItsProgramGoneTaken", {{"A", 1, "running"}}, "A", 1, 0, true},
        ChoiceCase{"BackupGone", {{"A", 1, kFailed, false, false, 0, false}}, "A", 1, 0, false},
        ChoiceCase{"BackupOfAnotherItemList",
                   {{"A", 1, kFailed, false, false, 0, true, true}},
                   "A",
                   1,
                   0,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
