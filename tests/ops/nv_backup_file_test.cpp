/*
 * Tests the backup file of the NV items. ReadChecked reads a file and reports the first line that
 * breaks its form or the item list, and CarriesListedItem holds a single line to one list entry.
 * PendingBackup writes a new backup to a file from Open, and Commit with a record puts it under
 * the backup's name. The earlier complete backup is kept as a dated copy, and only the newest ten
 * copies are kept. The tests run inside a temporary state folder.
 */
#include "ops/nv_backup_file.h"

#include <gtest/gtest.h>

#include "file_text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/nv_backup_text.h"
#include "ops/nv_record_store.h"
#include "platform/data_files.h"
#include "temp_state_folder.h"

namespace {

// Line n of a backup file (counted from 1, the count line first) holds list entry n - 2.
constexpr int kFirstItemLine = 2;

// A sound backup with `change` made to its lines.
template <typename Change>
std::string Changed(Change change) {
  // BackupLines holds the item lines only, and BackupText adds the count line. So a change to l[i]
  // shows at file line i + 2.
  std::vector<std::string> lines = BackupLines();
  change(lines);
  return BackupText(lines);
}

// Each case pairs content with the file line ReadChecked must report.
struct CheckCase {
  const char* name;
  std::string content;
  int badLine;  // 0: sound
};

// Prints only the case name, not the whole content, when a case fails.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadCheckedTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ReadCheckedTest, AcceptsOnlyTheListsItemsWhole) {
  const CheckCase& c = GetParam();
  std::string content = c.content;
  // Empty content is read from an empty temporary file because fmemopen may refuse a zero-length
  // buffer.
  std::FILE* file =
      content.empty() ? std::tmpfile() : fmemopen(content.data(), content.size(), "r");
  ASSERT_NE(file, nullptr);
  std::vector<std::string> lines;
  // Starting at -1 proves that ReadChecked writes badLine, setting it to 0 when the file is sound.
  int badLine = -1;
  EXPECT_EQ(nvfile::ReadChecked(file, lines, &badLine), c.badLine == 0);
  EXPECT_EQ(badLine, c.badLine);
  if (c.badLine == 0) {
    // Only item lines come back, without the count line.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kNvItemListEntries - 1));
  }
  std::fclose(file);
}

// The longest item line: the first entry's item with all 128 data bytes and both status bytes.
const std::string kFullItem = "85276B00" + std::string(260, 'F');  // 268 characters

INSTANTIATE_TEST_SUITE_P(
    Ops, ReadCheckedTest,
    ::testing::Values(
        CheckCase{"ListItems", SoundBackup(), 0},
        CheckCase{"Placeholders", BackupWithPlaceholders({0, 3, 50}), 0},
        CheckCase{"LongestItemLine", Changed([](auto& l) { l[0] = kFullItem; }), 0},
        // The file's own form.
        CheckCase{"Empty", "", 1}, CheckCase{"NoCount", Changed([](auto&) {}).substr(3), 1},
        CheckCase{"NegativeCount", "-51\n", 1},
        CheckCase{"CountWithText", "51x" + SoundBackup().substr(2), 1},
        CheckCase{"CutShort", SoundBackup().substr(0, SoundBackup().find("852721")), 8},
        CheckCase{"LastLineWithoutEnd", SoundBackup().substr(0, SoundBackup().size() - 1), 52},
        CheckCase{"LinesAfterTheCount", SoundBackup() + "0100\n", 53},
        CheckCase{"LineOverLimit", Changed([](auto& l) { l[0] = kFullItem + "FF"; }), 2},
        CheckCase{"LineOverReadBuffer",
                  Changed([](auto& l) { l[0] = "85276B00" + std::string(500, '0'); }), 2},
        CheckCase{"ReadCommandNotWrite", Changed([](auto& l) { l[1] = "852620"; }), 3},
        CheckCase{"OtherLength", Changed([](auto& l) { l[1] = "032902"; }), 3},
        CheckCase{"LowerCaseHex", Changed([](auto& l) { l[0] = "85276b0001"; }), 2},
        CheckCase{"OddLength", Changed([](auto& l) { l[0] = "85276B0"; }), 2},
        CheckCase{"CarriageReturn", Changed([](auto& l) { l[0] += "\r"; }), 2},
        CheckCase{"NulInLine", Changed([](auto& l) {
                    // The length 9 keeps the NUL inside the string: six characters, the NUL, then
                    // "01".
                    l[0] = std::string(
                        "85276B\0"
                        "01",
                        9);
                  }),
                  2},
        // A backup of another item list: every item at its list place, instance included.
        CheckCase{"ItemOutsideTheList", Changed([](auto& l) { l[3] = "852799"; }), 5},
        CheckCase{"ItemMissing", Changed([](auto& l) { l.erase(l.begin() + 10); }), 12},
        CheckCase{"LastItemMissing", Changed([](auto& l) { l.pop_back(); }), 52},
        CheckCase{"ItemAdded", Changed([](auto& l) { l.push_back("85279900"); }), 53},
        CheckCase{"ItemsOutOfOrder", Changed([](auto& l) { std::swap(l[16], l[17]); }), 18},
        CheckCase{"WrongInstanceIndex", Changed([](auto& l) { l[3] = "8527200003"; }), 5},
        CheckCase{"InstanceGivenForInstanceZero", Changed([](auto& l) { l[1] = "8527200001"; }), 3},
        CheckCase{"HighByteLeftOut", Changed([](auto& l) { l[34] = "8527CB"; }), 36},
        CheckCase{"TwoItemsOfAnotherProgram", "2\n852720\n0100\n", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Where an item has data of its own, only the instance index is held to the list: the first
// data byte of an item read without an instance is its own.
TEST(ListedItemTest, InstanceIndexOnlyWhereTheListReadsByInstance) {
  // The second argument is the index of the list entry the line stands for. Each constant's
  // comment gives that entry's read request.
  const int plain = 0;      // 85266B
  const int instance2 = 3;  // 8526200002
  const int instance0 = 1;  // 852620
  const int highItem = 34;  // 8526CB01
  EXPECT_TRUE(nvfile::CarriesListedItem("85276B00FF", plain));
  EXPECT_TRUE(nvfile::CarriesListedItem("8527200002AA", instance2));
  EXPECT_FALSE(nvfile::CarriesListedItem("8527200001AA", instance2));
  EXPECT_TRUE(nvfile::CarriesListedItem("852720", instance0));
  EXPECT_FALSE(nvfile::CarriesListedItem("8527200004", instance0));
  EXPECT_TRUE(nvfile::CarriesListedItem("8527CB01FF", highItem));
  // "0100", the line of an item the modem did not read, is accepted at a listed entry but not past
  // the list.
  EXPECT_TRUE(nvfile::CarriesListedItem("0100", highItem));
  EXPECT_FALSE(nvfile::CarriesListedItem("0100", kNvItemListEntries - 1));  // past the list
}

// Each test gets its own state folder, and Path resolves the backup's name inside it. Write goes
// through Open, fputs and Commit with a done record carrying the content's checksum, and it
// returns false if either step fails.
class PendingBackupTest : public ::testing::Test {
 protected:
  std::string Path() { return platform::StateFilePath(nvfile::kFileName); }
  // The files of the state folder but the record store's own.
  std::vector<std::string> BackupNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(state.Folder())) {
      const std::string name = e.path().filename();
      if (name.rfind(nvrecord::kStoreName, 0) != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Write(const std::string& content) {
    nvfile::PendingBackup backup(Path());
    std::FILE* file = backup.Open();
    if (file == nullptr) return false;
    std::fputs(content.c_str(), file);
    nvrecord::Record record;
    record.program = "vkm310-nv";
    record.port = 1;
    record.checksum = nvrecord::Checksum(content);
    record.outcome = nvrecord::kDone;
    return backup.Commit(record);
  }
  TempStateFolder state;
};

TEST_F(PendingBackupTest, FolderIsPrivate) {
  ASSERT_FALSE(Path().empty());
  // The state folder must have exactly the owner's read, write and search bits, with nothing for
  // group or others.
  EXPECT_EQ(std::filesystem::status(state.Folder()).permissions(),
            std::filesystem::perms::owner_all);
}

// Leaving the scope without Commit drops the pending backup. The committed file stays the only one
// besides the record store.
TEST_F(PendingBackupTest, AbandonedBackupLeavesTheEarlierOneAndNoTemporaryFile) {
  ASSERT_TRUE(Write(SoundBackup("01")));
  {
    nvfile::PendingBackup backup(Path());
    std::FILE* file = backup.Open();
    ASSERT_NE(file, nullptr);
    std::fputs("51\n", file);
  }  // never committed
  EXPECT_EQ(Slurp(Path()), SoundBackup("01"));
  EXPECT_EQ(BackupNames(), std::vector<std::string>{"vkm_bkup.tmp"});
}

TEST_F(PendingBackupTest, ReplacingACompleteBackupKeepsItAsADatedCopy) {
  ASSERT_TRUE(Write(SoundBackup("01")));
  ASSERT_TRUE(Write(SoundBackup("02")));
  EXPECT_EQ(Slurp(Path()), SoundBackup("02"));
  const auto copies = nvfile::DatedCopies(Path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Slurp(copies[0]), SoundBackup("01"));
}

// This earlier file has the count 51 but holds one item, so it is not kept as a dated copy.
TEST_F(PendingBackupTest, IncompleteEarlierFileIsNotKept) {
  Put(Path(), "51\n852720\n");
  ASSERT_TRUE(Write(SoundBackup("02")));
  EXPECT_TRUE(nvfile::DatedCopies(Path()).empty());
}

// Thirteen writes leave 00 to 11 as candidates for copies, and pruning to ten leaves 02 to 11.
// DatedCopies lists them oldest first.
TEST_F(PendingBackupTest, TheNewestTenCopiesAreKept) {
  auto mark = [](int i) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", i);
    return std::string(text);
  };
  for (int i = 0; i < 13; ++i) ASSERT_TRUE(Write(SoundBackup(mark(i))));
  const auto copies = nvfile::DatedCopies(Path());
  ASSERT_EQ(copies.size(), 10u);
  EXPECT_EQ(Slurp(copies.front()), SoundBackup(mark(2)));  // 00 and 01 pruned, 12 is current
  EXPECT_EQ(Slurp(copies.back()), SoundBackup(mark(11)));
  EXPECT_EQ(Slurp(Path()), SoundBackup(mark(12)));
}

}  // namespace
