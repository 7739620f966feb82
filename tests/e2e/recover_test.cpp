// A flash cut short and brought back, on real processes: an update through the terminal
// front-end is killed (SIGKILL, which no program can hold back) in the middle of its block
// writes, which leaves the virtual modem without firmware, waiting in its boot downloader;
// vkm310-loader --recover --yes then writes the carried image and puts the modem's own NV items
// back from the killed update's backup. Once for each boot code the modem may have: one that
// restarts a modem whose download was cut short into its downloader, and one that starts
// whatever the flash holds, half an image included (which even reports the carried version).
// About eleven minutes of real time each, side by side.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "expect_image_and_own_items.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

class Recover : public ::testing::TestWithParam<bool> {};

TEST_P(Recover, KilledMidFlashThenRecoveredWithItsOwnItems) {
  const bool bootAnyImage = GetParam();
  ProgramFolders folders;
  ASSERT_TRUE(folders.Made());
  const auto env = folders.Env();

  VirtualModemProcess sim({.comdir = folders.Com(),
                           .port = 1,
                           .expectImage = VKM_IMAGE_FILE,
                           .bootAnyImage = bootAnyImage});
  ASSERT_TRUE(sim.WaitUntilReady()) << sim.Output();
  {
    ChildProcess loader({VKM_LOADER_PROGRAM}, env);
    loader.Write("a\nd\n");
    ASSERT_TRUE(loader.WaitFor("Downloading ...", 5 * 60 * 1000)) << loader.Output();
    // Well into the block writes.
    std::this_thread::sleep_for(std::chrono::seconds(60));
    loader.Signal(SIGKILL);
    loader.Wait(10'000);
    EXPECT_EQ(loader.Output().find("Download OK!!!"), std::string::npos);
  }
  {
    // The killed update's record says so once its program is gone.
    ChildProcess nv({VKM_NV_PROGRAM, "list"}, env);
    EXPECT_EQ(nv.Wait(10'000), 0) << nv.Output();
    EXPECT_NE(nv.Output().find("by vkm310-loader on COM1 from the modem with serial "),
              std::string::npos)
        << nv.Output();
    EXPECT_NE(nv.Output().find("firmware TQZ0.2.9: ended while running"), std::string::npos)
        << nv.Output();
  }
  {
    ChildProcess recover({VKM_LOADER_PROGRAM, "--recover", "--yes"}, env);
    EXPECT_EQ(recover.Wait(20 * 60 * 1000), 0) << recover.Output();
    EXPECT_NE(recover.Output().find("Modem found on COM1, in its boot downloader"),
              std::string::npos)
        << recover.Output();
    EXPECT_NE(recover.Output().find("Recovered: the modem on COM1"), std::string::npos)
        << recover.Output();
    if (bootAnyImage) {
      EXPECT_NE(recover.Output().find("After its restart the modem answers AT commands"),
                std::string::npos)
          << recover.Output();
    }
  }
  ExpectImageAndOwnItems(sim.Stop(), VKM_IMAGE_FILE);
}

INSTANTIATE_TEST_SUITE_P(E2e, Recover, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("BootCodeStartsAnyImage")
                    : std::string("BootCodeKeepsItsDownloader");
});

}  // namespace
