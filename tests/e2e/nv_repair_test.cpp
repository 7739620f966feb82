// After a failed update, the repair as the README walks through it, on real processes: the
// virtual modem refuses the update's NV writes, so the update ends with "Error! NV Restore"
// and the modem keeps the new firmware with factory items in its DM mode; vkm310-nv restore
// on the same port then takes that update's backup and brings the modem's own items back. About
// ten minutes of real time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../support/child_process.h"
#include "program_folders.h"

namespace {

TEST(NvRepair, FailedUpdateThenRestoreBringsBackTheModemsItems) {
  ProgramFolders folders;
  ASSERT_TRUE(folders.Made());
  const auto env = folders.Env();

  ChildProcess sim({VKM_SIM_PROGRAM, "--comdir", folders.Com(), "--port", "1", "--expect-image",
                    VKM_IMAGE_FILE, "--refuse-nv-writes", "2"},
                   {});
  ASSERT_TRUE(sim.WaitFor("ready on", 5000)) << sim.Output();
  {
    ChildProcess loader({VKM_LOADER_PROGRAM}, env);
    loader.Write("a\nd\n");
    ASSERT_TRUE(loader.WaitFor("Error! NV Restore", 20 * 60 * 1000)) << loader.Output();
    loader.CloseInput();
    EXPECT_EQ(loader.Wait(30'000), 1) << loader.Output();
  }
  {
    ChildProcess nv({VKM_NV_PROGRAM, "list"}, env);
    EXPECT_EQ(nv.Wait(10'000), 0) << nv.Output();
    EXPECT_NE(nv.Output().find("51 items, 0 not read  ok"), std::string::npos) << nv.Output();
    EXPECT_NE(nv.Output().find("by vkm310-loader on COM1, firmware TQZ0.2.9: failed at NV Restore"),
              std::string::npos)
        << nv.Output();
  }
  {
    // Which modem's items: the update that failed on this port says.
    ChildProcess nv({VKM_NV_PROGRAM, "restore", "--port", "1", "--yes"}, env);
    EXPECT_EQ(nv.Wait(5 * 60 * 1000), 0) << nv.Output();
    EXPECT_NE(nv.Output().find("failed at NV Restore: taking its backup"), std::string::npos)
        << nv.Output();
    EXPECT_NE(nv.Output().find("in its DM mode"), std::string::npos) << nv.Output();
  }
  sim.Signal(SIGTERM);
  sim.Wait(5000);
  ProgramFolders::ExpectImageAndOwnItems(sim.Output(), VKM_IMAGE_FILE);
}

}  // namespace
