// The state folder must be the user's own before a backup goes into it or comes out of it: a
// symbolic link (never followed), a folder of another user or one that its group or others can
// write is refused with its reason; read and search bits for others do no harm. A missing folder
// is made with mode 0700, whatever the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "platform/data_files.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The user the tests make a folder's owner when they can (as root).
constexpr uid_t kOtherUser = 65534;

struct FolderCase {
  const char* name;
  // Puts something at `folder` (its parent exists); false when this test run cannot.
  std::function<bool(const fs::path& folder)> make;
  const char* problem;  // after "the state folder FOLDER"; nullptr: the folder is taken
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name;
}

// A folder of the user's own with `mode`.
std::function<bool(const fs::path&)> FolderWithMode(mode_t mode) {
  return [mode](const fs::path& folder) {
    return mkdir(folder.c_str(), 0700) == 0 && chmod(folder.c_str(), mode) == 0;
  };
}

class StateFolderTest : public ::testing::TestWithParam<FolderCase> {
 protected:
  TempDir m_root;
};

TEST_P(StateFolderTest, OnlyAFolderOfTheUsersOwnIsTaken) {
  const FolderCase& c = GetParam();
  ASSERT_FALSE(m_root.Path().empty());
  ScopedEnv state("XDG_STATE_HOME", m_root.Path().c_str());
  const fs::path folder = m_root.Path() / "vkm310-loader";
  if (!c.make(folder)) GTEST_SKIP() << "this run cannot make that folder (not root)";

  if (c.problem == nullptr) {
    EXPECT_EQ(platform::StateFolder(), folder.string());
    EXPECT_EQ(platform::StateFolderProblem(), "");
    EXPECT_EQ(platform::StateFilePath("vkm_bkup.tmp"), (folder / "vkm_bkup.tmp").string());
  } else {
    EXPECT_EQ(platform::StateFolder(), "");
    EXPECT_EQ(platform::StateFilePath("vkm_bkup.tmp"), "");
    std::string problem = c.problem;
    const std::string named = "FOLDER";
    if (const auto at = problem.find(named); at != std::string::npos)
      problem.replace(at, named.size(), folder.string());
    EXPECT_EQ(platform::StateFolderProblem(), "the state folder " + folder.string() + problem);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Platform, StateFolderTest,
    ::testing::Values(FolderCase{"Private", FolderWithMode(0700), nullptr},
                      FolderCase{"ReadableByOthers", FolderWithMode(0755), nullptr},
                      FolderCase{"ReadOnly", FolderWithMode(0500), nullptr},
                      FolderCase{"WritableByItsGroup", FolderWithMode(0770),
                                 " can be written by its group or by others (chmod 700 FOLDER)"},
                      FolderCase{"WritableByOthers", FolderWithMode(0707),
                                 " can be written by its group or by others (chmod 700 FOLDER)"},
                      FolderCase{"SymbolicLinkToAPrivateFolder",
                                 [](const fs::path& folder) {
                                   const fs::path real = folder.parent_path() / "elsewhere";
                                   return mkdir(real.c_str(), 0700) == 0 &&
                                          symlink(real.c_str(), folder.c_str()) == 0;
                                 },
                                 " is a symbolic link"},
                      FolderCase{"DanglingSymbolicLink",
                                 [](const fs::path& folder) {
                                   return symlink("/nonexistent/vkm310", folder.c_str()) == 0;
                                 },
                                 " is a symbolic link"},
                      FolderCase{"AFile",
                                 [](const fs::path& folder) {
                                   std::ofstream(folder) << "2\n";
                                   return fs::is_regular_file(folder);
                                 },
                                 " is not a folder"},
                      FolderCase{"AnotherUsers",
                                 [](const fs::path& folder) {
                                   return geteuid() == 0 && FolderWithMode(0700)(folder) &&
                                          chown(folder.c_str(), kOtherUser, kOtherUser) == 0;
                                 },
                                 " belongs to user 65534, not to you"}),
    [](const auto& info) { return std::string(info.param.name); });

// Restores the umask it replaced.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : m_saved(umask(mask)) {}
  ~ScopedUmask() { umask(m_saved); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t m_saved;
};

TEST(StateFolder, AMissingFolderIsMadePrivateAndTaken) {
  TempDir root;
  ASSERT_FALSE(root.Path().empty());
  const fs::path base = root.Path() / "state";  // missing too
  ScopedEnv state("XDG_STATE_HOME", base.c_str());
  const ScopedUmask nothingMasked(0);

  const fs::path folder = base / "vkm310-loader";
  EXPECT_EQ(platform::StateFolder(), folder.string());
  EXPECT_EQ(platform::StateFolderProblem(), "");
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST(StateFolder, AFolderThatCannotBeMadeSaysWhy) {
  TempDir root;
  ASSERT_FALSE(root.Path().empty());
  root.Write("state", "a file where a folder should be");
  const fs::path base = root.Path() / "state";
  ScopedEnv state("XDG_STATE_HOME", base.c_str());
  EXPECT_EQ(platform::StateFolder(), "");
  EXPECT_EQ(
      platform::StateFolderProblem(),
      "the state folder " + (base / "vkm310-loader").string() + " cannot be made: Not a directory");
}

}  // namespace
