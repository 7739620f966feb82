// A program whose standard output closes in the middle of a flash (`vkm310-loader --recover |
// tee log`, then Ctrl-C ends tee): its lines are lost from then on, the flash is not. Real
// processes against vkm310-modem-sim; about nine minutes each, most of it the block writes.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "expect_image_and_own_items.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

class ClosedOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_folders.Made()); }

  // The modem on COM1, unpaced, started in its boot downloader or not.
  void StartSim(bool startInDownloader) {
    m_sim = std::make_unique<VirtualModemProcess>(
        VirtualModemOptions{.comdir = m_folders.Com(),
                            .port = 1,
                            .expectImage = VKM_IMAGE_FILE,
                            .startInDownloader = startInDownloader,
                            .noPacing = true});
    ASSERT_TRUE(m_sim->WaitUntilReady()) << m_sim->Output();
  }

  ProgramFolders m_folders;
  std::unique_ptr<VirtualModemProcess> m_sim;
};

TEST_F(ClosedOutputTest, TheRecoveryFlashesOnWhenItsOutputCloses) {
  StartSim(true);
  ChildProcess loader({VKM_LOADER_PROGRAM, "--recover", "--yes", "--port", "1"}, m_folders.Env(),
                      Console::kOutputApart);
  ASSERT_TRUE(loader.WaitFor("Downloading ...", 60 * 1000)) << loader.Output();
  loader.CloseOutput();

  // No backup of a failed update on COM1: the firmware comes back (on the new firmware's own NV
  // items), and the recovery says so and fails, as it does with its output open.
  EXPECT_EQ(loader.Wait(20 * 60 * 1000), 1) << loader.ErrorOutput();
  EXPECT_EQ(loader.EndedBy(), 0) << "ended by a signal";
  EXPECT_NE(loader.ErrorOutput().find("the firmware is back, the NV items are not"),
            std::string::npos)
      << loader.ErrorOutput();
  const std::string summary = m_sim->Stop();
  EXPECT_NE(summary.find(std::string("flash equals ") + VKM_IMAGE_FILE + ": yes"),
            std::string::npos)
      << summary;
}

TEST_F(ClosedOutputTest, TheUpdateInTheTerminalFrontEndFinishesWhenItsOutputCloses) {
  StartSim(false);
  ChildProcess loader({VKM_LOADER_PROGRAM}, m_folders.Env(), Console::kOutputApart);
  loader.Write("a\nd\n");
  ASSERT_TRUE(loader.WaitFor("Downloading ...", 5 * 60 * 1000)) << loader.Output();
  loader.CloseOutput();

  EXPECT_EQ(loader.Wait(20 * 60 * 1000), 0) << loader.ErrorOutput();
  EXPECT_EQ(loader.EndedBy(), 0) << "ended by a signal";
  ExpectImageAndOwnItems(m_sim->Stop(), VKM_IMAGE_FILE);
}

}  // namespace
