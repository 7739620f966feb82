// A whole update in real time: vkm310-loader's terminal front-end against vkm310-modem-sim on a
// pseudo-terminal, about ten minutes, as a script would run it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/child_process.h"

namespace {

namespace fs = std::filesystem;

TEST(LoaderUpdate, WholeUpdateThroughTheTerminal) {
  char pattern[] = "/tmp/vkm310-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  fs::create_directory(dir + "/com");
  fs::create_directory(dir + "/state");

  ChildProcess sim(
      {VKM_SIM_PROGRAM, "--comdir", dir + "/com", "--port", "1", "--expect-image", VKM_IMAGE_FILE},
      {});
  ASSERT_TRUE(sim.WaitFor("ready on", 5000)) << sim.Output();
  ChildProcess loader({VKM_LOADER_PROGRAM}, {{"DISPLAY", ""},
                                             {"WAYLAND_DISPLAY", ""},
                                             {"QT_QPA_PLATFORM", ""},
                                             {"VKM310_COMDIR", dir + "/com"},
                                             {"XDG_STATE_HOME", dir + "/state"}});
  ASSERT_TRUE(loader.WaitFor("Accept", 5000)) << loader.Output();
  loader.Write("a\n");
  ASSERT_TRUE(loader.WaitFor("Ready to DOWNLOAD ...", 20000)) << loader.Output();
  loader.Write("d\n");
  EXPECT_EQ(loader.Wait(20 * 60 * 1000), 0) << loader.Output();
  EXPECT_NE(loader.Output().find("Download OK!!!"), std::string::npos);

  sim.Signal(SIGTERM);
  sim.Wait(5000);
  const std::string log = sim.Output();
  const std::string summary = log.substr(std::min(log.find("summary"), log.size()));
  EXPECT_NE(summary.find("flash equals " VKM_IMAGE_FILE ": yes"), std::string::npos) << summary;
  EXPECT_NE(summary.find("NV items differing from the original: none"), std::string::npos)
      << summary;
  std::ifstream backup(dir + "/state/vkm310-loader/vkm_bkup.tmp");
  std::string count;
  std::getline(backup, count);
  EXPECT_EQ(count, "51");
  fs::remove_all(dir);
}

}  // namespace
