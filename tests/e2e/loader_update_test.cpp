// A whole update in real time: vkm310-loader's terminal front-end against vkm310-modem-sim on a
// pseudo-terminal, about ten minutes, as a script would run it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "expect_image_and_own_items.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

TEST(LoaderUpdate, WholeUpdateThroughTheTerminal) {
  ProgramFolders folders;
  ASSERT_TRUE(folders.Made());

  VirtualModemProcess sim({.comdir = folders.Com(), .port = 1, .expectImage = VKM_IMAGE_FILE});
  ASSERT_TRUE(sim.WaitUntilReady()) << sim.Output();
  ChildProcess loader({VKM_LOADER_PROGRAM}, folders.Env());
  ASSERT_TRUE(loader.WaitFor("Accept", 5000)) << loader.Output();
  loader.Write("a\n");
  ASSERT_TRUE(loader.WaitFor("Ready to DOWNLOAD ...", 20000)) << loader.Output();
  loader.Write("d\n");
  EXPECT_EQ(loader.Wait(20 * 60 * 1000), 0) << loader.Output();
  EXPECT_NE(loader.Output().find("Download OK!!!"), std::string::npos);

  ExpectImageAndOwnItems(sim.Stop(), VKM_IMAGE_FILE);
  std::ifstream backup(folders.BackupPath());
  std::string count;
  std::getline(backup, count);
  EXPECT_EQ(count, "51");
}

}  // namespace
