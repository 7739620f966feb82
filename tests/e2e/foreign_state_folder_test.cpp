// vkm310-loader and vkm310-nv refuse to run with a state folder that is not the user's own,
// before they look for a modem: the reason on the standard error, exit status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"

namespace {

namespace fs = std::filesystem;

// The three ways the private state folder is made foreign; each case of the suite picks one.
enum class Fault { kWritableByItsGroup, kWritableByOthers, kSymbolicLink };

// One run: the child's argument list, the fault placed before it starts, and the name that must
// open its error line.
struct RefusalCase {
  const char* name;
  std::vector<std::string> argv;
  Fault fault;
  const char* program;  // the name it gives itself
};

// Lets gtest print a failing parameter as its case name instead of as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// Puts `fault` in place of the private state folder `folder`; what the refusal names after it.
std::string MakeFault(const fs::path& folder, Fault fault) {
  switch (fault) {
    case Fault::kWritableByItsGroup:
      // 0770 adds write for the group only; both permission faults expect the same text.
      chmod(folder.c_str(), 0770);
      return " can be written by its group or by others (chmod 700 " + folder.string() + ")";
    case Fault::kWritableByOthers:
      // 0703 gives others write and search while the group gets nothing.
      chmod(folder.c_str(), 0703);
      return " can be written by its group or by others (chmod 700 " + folder.string() + ")";
    case Fault::kSymbolicLink: {
      // The folder is moved to "<folder>-real" and a link to it is left at the old path, so the
      // path still leads to a real folder and only being a link is wrong.
      const fs::path real = folder.string() + "-real";
      fs::rename(folder, real);
      fs::create_symlink(real, folder);
      return " is a symbolic link";
    }
  }
  // Reached only for a value outside the three enumerators; the expected error then ends right
  // after the folder path.
  return "";
}

class ForeignStateFolderTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ForeignStateFolderTest, RefusedBeforeAnythingElse) {
  const RefusalCase& c = GetParam();
  ProgramFolders folders;
  ASSERT_TRUE(folders.Made());
  // Both programs are checked against this same folder, vkm310-nv cases included.
  const fs::path folder = fs::path(folders.State()) / "vkm310-loader";
  const std::string problem = MakeFault(folder, c.fault);

  // The standard output and error are captured apart, so the last check can demand an empty
  // standard output.
  ChildProcess program(c.argv, folders.Env(), Console::kOutputApart);
  program.CloseInput();
  // No modem simulator is started, so status 1 with the expected text shows the refusal came
  // before any search.
  EXPECT_EQ(program.Wait(10'000), 1) << program.Output() << program.ErrorOutput();
  EXPECT_EQ(program.ErrorOutput(),
            std::string(c.program) + ": the state folder " + folder.string() + problem + "\n");
  EXPECT_EQ(program.Output(), "");
}

// The lambda names each instantiated test after its case's name.
INSTANTIATE_TEST_SUITE_P(E2e, ForeignStateFolderTest,
                         ::testing::Values(RefusalCase{"LoaderGroupWritable",
                                                       {VKM_LOADER_PROGRAM},
                                                       Fault::kWritableByItsGroup,
                                                       "vkm310-loader"},
                                           RefusalCase{"RecoverySymbolicLink",
                                                       {VKM_LOADER_PROGRAM, "--recover", "--yes"},
                                                       Fault::kSymbolicLink,
                                                       "vkm310-loader"},
                                           RefusalCase{"NvListOthersWritable",
                                                       {VKM_NV_PROGRAM, "list"},
                                                       Fault::kWritableByOthers,
                                                       "vkm310-nv"},
                                           RefusalCase{"NvBackupSymbolicLink",
                                                       {VKM_NV_PROGRAM, "backup", "--port", "1"},
                                                       Fault::kSymbolicLink,
                                                       "vkm310-nv"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
