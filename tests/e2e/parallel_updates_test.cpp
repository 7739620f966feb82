// Two updates at once in real time, as a workshop runs them: two virtual modems with NV items of
// their own on COM3 and COM4 of one COM folder, a loader for each (--port 3, --port 4) in the
// terminal front-end, one state folder. The second starts once the first modem has gone into its
// boot downloader, so that the second backup is taken while the first modem is being flashed;
// each modem must end with the new image and its own NV items. About ten minutes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "expect_image_and_own_items.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

struct Station {
  std::unique_ptr<VirtualModemProcess> sim;
  std::unique_ptr<ChildProcess> loader;
};

class ParallelUpdates : public ::testing::Test {
 protected:
  // A modem on COM`port` with the NV seed `port`.
  void StartModem(Station& station, int port) {
    station.sim = std::make_unique<VirtualModemProcess>(VirtualModemOptions{
        .comdir = folders.Com(), .port = port, .nvSeed = port, .expectImage = VKM_IMAGE_FILE});
    ASSERT_TRUE(station.sim->WaitUntilReady()) << station.sim->Output();
  }
  // Its loader, the disclaimer accepted and Download pressed once the modem is found.
  void StartUpdate(Station& station, int port) {
    station.loader = std::make_unique<ChildProcess>(
        std::vector<std::string>{VKM_LOADER_PROGRAM, "--port", std::to_string(port)},
        folders.Env());
    ASSERT_TRUE(station.loader->WaitFor("Accept", 5000)) << station.loader->Output();
    station.loader->Write("a\n");
    ASSERT_TRUE(station.loader->WaitFor("Ready to DOWNLOAD ...", 20000))
        << station.loader->Output();
    station.loader->Write("d\n");
  }
  // The update's end, and the modem as it leaves it.
  void ExpectUpdated(Station& station, int port) {
    SCOPED_TRACE("COM" + std::to_string(port));
    EXPECT_EQ(station.loader->Wait(20 * 60 * 1000), 0) << station.loader->Output();
    EXPECT_NE(station.loader->Output().find("Download OK!!!"), std::string::npos);
    const std::string summary = station.sim->Stop();
    EXPECT_NE(summary.find("NV seed: " + std::to_string(port) + "\n"), std::string::npos)
        << summary;
    ExpectImageAndOwnItems(summary, VKM_IMAGE_FILE);
  }

  ProgramFolders folders;
};

TEST_F(ParallelUpdates, SecondBackupWhileTheFirstModemIsFlashed) {
  ASSERT_TRUE(folders.Made());
  Station first;
  Station second;
  ASSERT_NO_FATAL_FAILURE(StartModem(first, 3));
  ASSERT_NO_FATAL_FAILURE(StartModem(second, 4));
  ASSERT_NO_FATAL_FAILURE(StartUpdate(first, 3));
  // About 40 s: the reset wait, the pre-update script, the backup, the switch to the downloader.
  ASSERT_TRUE(first.sim->WaitFor("mode downloader", 120'000)) << first.sim->Output();
  ASSERT_NO_FATAL_FAILURE(StartUpdate(second, 4));
  // The second backup's first NV read comes while the first modem still takes blocks.
  ASSERT_TRUE(second.sim->WaitFor("DM>  26", 60'000)) << second.sim->Output();
  EXPECT_EQ(first.sim->Output().find("download closed"), std::string::npos);

  ExpectUpdated(first, 3);
  ExpectUpdated(second, 4);
}

}  // namespace
