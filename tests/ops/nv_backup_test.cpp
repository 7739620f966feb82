#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/nv_backup_text.h"
#include "data/nv_item_list.h"
#include "file_text.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_record_store.h"
#include "ops_fixture.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line the backup must hold for a list entry, from the modem's own store: the NV write of
// the item with the trailing zeros left out.
std::string ExpectedLine(const sim::NvStore& store, const char* entry) {
  BYTE request[136];
  BYTE length = 0;
  CModemLink::HexToPacket(entry, request, sizeof request, &length);
  const std::uint16_t item = static_cast<std::uint16_t>(request[1] | request[2] << 8);
  const sim::NvStore::Data* data = store.Find(sim::NvStore::KeyOf(item, request + 3));
  if (data == nullptr) return "?";
  std::vector<BYTE> packet = {0x27, request[1], request[2]};
  packet.insert(packet.end(), data->begin(), data->end());
  while (packet.back() == 0) packet.pop_back();
  std::string line = "85";
  char pair[3];
  for (BYTE b : packet) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    line += pair;
  }
  return line;
}

TEST_F(OpsTest, BackupWritesEveryItemAsItsNvWrite) {
  sim::Settings settings;
  settings.faults.badNvItems = {0x6B, 0xE6};
  Start(settings);
  ASSERT_TRUE(link.BackupNv());

  const auto lines = Lines(state.BackupPath());
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "51");  // the count holds the whole list, placeholders included
  for (int i = 1; i <= 51; ++i) {
    const std::string entry = kNvItemList[i - 1];
    if (entry == "85266B" || entry == "8526E6") {
      EXPECT_EQ(lines[i], "0100") << entry;
    } else {
      EXPECT_EQ(lines[i], ExpectedLine(model().OriginalNv(), kNvItemList[i - 1])) << entry;
    }
  }
  // An instance line keeps its index byte even when the rest of its data is zero.
  EXPECT_EQ(lines[3].substr(0, 10), "8527200001");
  EXPECT_EQ(Requests(0x26), 51);
  EXPECT_EQ(Requests(0x41), 1);
}

TEST_F(OpsTest, BackupProgressAndPauses) {
  sim::Settings settings;
  settings.faults.badNvItems = {0x20};  // five placeholders: instances 0 to 4
  Start(settings);
  ASSERT_TRUE(link.BackupNv());
  std::vector<int> expected = {1};
  for (int i = 1; i <= 51; ++i) {
    if (std::string(kNvItemList[i - 1]).rfind("852620", 0) == 0) continue;
    expected.push_back(100 * i / 52);
  }
  expected.push_back(100);
  EXPECT_EQ(progress.positions, expected);
  // 1000 ms after the count, 300 ms after each item read, and each transaction's own 200 ms.
  int pauses300 = 0;
  for (DWORD ms : backend().sleeps) pauses300 += ms == 300;
  EXPECT_EQ(pauses300, 46);
  EXPECT_EQ(backend().sleeps.at(1), 1000u);
}

struct BackupFailureCase {
  const char* name;
  bool wrongSpc;
  BYTE silentAt;      // the modem falls silent at the n-th request with this command byte
  int silentAfter;    // n (0: never)
  const char* trace;  // the last trace text, or null
};

class BackupFailureTest : public OpsTest,
                          public ::testing::WithParamInterface<BackupFailureCase> {};

TEST_P(BackupFailureTest, FailedBackupLeavesTheEarlierOneUntouched) {
  const BackupFailureCase& c = GetParam();
  Start();
  const std::string earlier = SoundBackup("E1");
  Put(state.BackupPath(), earlier);
  model().GetFaults().wrongSpcReply = c.wrongSpc;
  int seen = 0;
  onRequest = [&](const std::vector<BYTE>& r) {
    if (r[0] == c.silentAt && ++seen == c.silentAfter) model().GetFaults().silent = true;
  };
  EXPECT_FALSE(link.BackupNv());
  EXPECT_EQ(Slurp(state.BackupPath()), earlier);
  EXPECT_TRUE(nvfile::DatedCopies(state.BackupPath()).empty());
  std::vector<std::string> names;  // no temporary file left behind
  for (const auto& e : std::filesystem::directory_iterator(state.Folder())) {
    if (e.path().filename().string().rfind(nvrecord::kStoreName, 0) != 0)
      names.push_back(e.path().filename());
  }
  EXPECT_EQ(names, std::vector<std::string>{"vkm_bkup.tmp"});
  if (c.trace != nullptr) {
    ASSERT_FALSE(backend().traces.empty());
    EXPECT_EQ(backend().traces.back(), c.trace);
  }
  EXPECT_EQ(link.m_pBackupFile, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ops, BackupFailureTest,
    ::testing::Values(BackupFailureCase{"WrongSpcReply", true, 0, 0, "SPC Response!"},
                      BackupFailureCase{"SpcUnanswered", false, 0x41, 1, "WaitCommResponse=41(A)"},
                      BackupFailureCase{"ModemSilentMidway", false, 0x26, 20, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpsTest, SecondBackupKeepsTheFirstAsADatedCopy) {
  Start();
  ASSERT_TRUE(link.BackupNv());
  const std::string first = Slurp(state.BackupPath());
  // The modem's items have meanwhile fallen back to other values.
  model().Nv() = sim::NvStore::FactoryDefaults();
  ASSERT_TRUE(link.BackupNv());
  EXPECT_NE(Slurp(state.BackupPath()), first);
  const auto copies = nvfile::DatedCopies(state.BackupPath());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Slurp(copies[0]), first);
}

}  // namespace
