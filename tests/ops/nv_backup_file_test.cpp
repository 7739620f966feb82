#include "ops/nv_backup_file.h"

#include <gtest/gtest.h>

#include "file_text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data_files.h"
#include "temp_state_folder.h"

namespace {

const std::string kFullItem = "8527" + std::string(264, 'F');  // 268 characters

struct CheckCase {
  const char* name;
  std::string content;
  bool sound;
  std::size_t lines;
};

class ReadCheckedTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ReadCheckedTest, AcceptsOnlyWholeReplayableFiles) {
  const CheckCase& c = GetParam();
  std::string content = c.content;
  std::FILE* file =
      content.empty() ? std::tmpfile() : fmemopen(content.data(), content.size(), "r");
  ASSERT_NE(file, nullptr);
  std::vector<std::string> lines;
  EXPECT_EQ(nvfile::ReadChecked(file, lines), c.sound);
  if (c.sound) {
    EXPECT_EQ(lines.size(), c.lines);
  }
  std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(
    Ops, ReadCheckedTest,
    ::testing::Values(CheckCase{"ItemsAndPlaceholder", "3\n852720\n0100\n8527200001\n", true, 3},
                      CheckCase{"CountZero", "0\n", true, 0},
                      CheckCase{"LongestItemLine", "1\n" + kFullItem + "\n", true, 1},
                      CheckCase{"Empty", "", false, 0},
                      CheckCase{"CutShort", "3\n852720\n0100\n", false, 0},
                      CheckCase{"LastLineWithoutEnd", "1\n85272000", false, 0},
                      CheckCase{"LineOverLimit", "1\n" + kFullItem + "FF\n", false, 0},
                      CheckCase{"LineOverReadBuffer", "1\n8527" + std::string(500, '0') + "\n",
                                false, 0},
                      CheckCase{"ReadCommandNotWrite", "1\n852620\n", false, 0},
                      CheckCase{"OtherLength", "1\n032902\n", false, 0},
                      CheckCase{"LowerCaseHex", "1\n8527ab\n", false, 0},
                      CheckCase{"OddLength", "1\n852720F\n", false, 0},
                      CheckCase{"CarriageReturn", "1\n852720\r\n", false, 0},
                      CheckCase{"NegativeCount", "-1\n", false, 0},
                      CheckCase{"CountWithText", "1x\n852720\n", false, 0},
                      CheckCase{"LinesAfterCount", "1\n852720\n0100\n", false, 0},
                      CheckCase{"NulInLine",
                                std::string("1\n8527\0"
                                            "20\n",
                                            10),
                                false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class PendingBackupTest : public ::testing::Test {
 protected:
  std::string Path() { return platform::StateFilePath(nvfile::kFileName); }
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(state.Folder()))
      names.push_back(e.path().filename());
    return names;
  }
  bool Write(const std::string& content) {
    nvfile::PendingBackup backup(Path());
    std::FILE* file = backup.Open();
    if (file == nullptr) return false;
    std::fputs(content.c_str(), file);
    return backup.Commit();
  }
  TempStateFolder state;
};

TEST_F(PendingBackupTest, FolderIsPrivate) {
  ASSERT_FALSE(Path().empty());
  EXPECT_EQ(std::filesystem::status(state.Folder()).permissions(),
            std::filesystem::perms::owner_all);
}

TEST_F(PendingBackupTest, AbandonedBackupLeavesTheEarlierOneAndNoTemporaryFile) {
  ASSERT_TRUE(Write("1\n852720\n"));
  {
    nvfile::PendingBackup backup(Path());
    std::FILE* file = backup.Open();
    ASSERT_NE(file, nullptr);
    std::fputs("1\n", file);
  }  // never committed
  EXPECT_EQ(Slurp(Path()), "1\n852720\n");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"vkm_bkup.tmp"});
}

TEST_F(PendingBackupTest, ReplacingACompleteBackupKeepsItAsADatedCopy) {
  ASSERT_TRUE(Write("1\n852720\n"));
  ASSERT_TRUE(Write("1\n852721\n"));
  EXPECT_EQ(Slurp(Path()), "1\n852721\n");
  const auto copies = nvfile::DatedCopies(Path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Slurp(copies[0]), "1\n852720\n");
}

TEST_F(PendingBackupTest, IncompleteEarlierFileIsNotKept) {
  Put(Path(), "3\n852720\n");
  ASSERT_TRUE(Write("1\n852721\n"));
  EXPECT_TRUE(nvfile::DatedCopies(Path()).empty());
}

TEST_F(PendingBackupTest, TheNewestTenCopiesAreKept) {
  for (int i = 0; i < 13; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "1\n8527%02X\n", i);
    ASSERT_TRUE(Write(line));
  }
  const auto copies = nvfile::DatedCopies(Path());
  ASSERT_EQ(copies.size(), 10u);
  EXPECT_EQ(Slurp(copies.front()), "1\n852702\n");  // 00 and 01 pruned, 12 is current
  EXPECT_EQ(Slurp(copies.back()), "1\n85270B\n");
  EXPECT_EQ(Slurp(Path()), "1\n85270C\n");
}

}  // namespace
