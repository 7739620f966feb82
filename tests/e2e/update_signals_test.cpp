// A whole update in real time on a terminal of the loader's own, against vkm310-modem-sim on a
// pseudo-terminal, with SIGTERM, SIGHUP and Ctrl-C arriving while the blocks are written: each
// is noted, the update finishes as it would have without them, and the program then ends with
// its usual status. About ten minutes.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "expect_image_and_own_items.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

// How many block writes the modem has logged.
int BlocksWritten(const VirtualModemProcess& sim) {
  const std::string log = sim.Output();
  int n = 0;
  for (auto at = log.find("block write 0x"); at != std::string::npos;
       at = log.find("block write 0x", at + 1))
    ++n;
  return n;
}

// Waits (at most `timeoutMs`) until the modem has logged `count` block writes.
bool WaitForBlocks(VirtualModemProcess& sim, int count, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs && BlocksWritten(sim) < count; waited += 200)
    sim.WaitFor("summary", 200);  // a pause that ends early only when the modem stops
  return BlocksWritten(sim) >= count;
}

std::string Noted(const char* signal) {
  return std::string(signal) +
         " received: the update goes on; the program ends once it has finished.";
}

TEST(UpdateSignals, SignalsDuringTheBlockWritesWaitForTheUpdate) {
  ProgramFolders folders;
  ASSERT_TRUE(folders.Made());
  VirtualModemProcess sim({.comdir = folders.Com(), .port = 1, .expectImage = VKM_IMAGE_FILE});
  ASSERT_TRUE(sim.WaitUntilReady()) << sim.Output();
  ChildProcess loader({VKM_LOADER_PROGRAM}, folders.Env(), Console::kTerminal);
  ASSERT_TRUE(loader.WaitFor("Accept", 5000)) << loader.Output();
  loader.Write("a\n");
  ASSERT_TRUE(loader.WaitFor("Ready to DOWNLOAD ...", 20000)) << loader.Output();
  loader.Write("d\n");

  // The blocks are being written; some of them between one signal and the next.
  ASSERT_TRUE(WaitForBlocks(sim, 1, 5 * 60 * 1000)) << sim.Output();
  loader.Signal(SIGTERM);
  EXPECT_TRUE(loader.WaitFor(Noted("SIGTERM"), 5000)) << loader.Output();
  ASSERT_TRUE(WaitForBlocks(sim, 100, 60 * 1000));
  loader.Signal(SIGHUP);
  EXPECT_TRUE(loader.WaitFor(Noted("SIGHUP"), 5000)) << loader.Output();
  ASSERT_TRUE(WaitForBlocks(sim, 200, 60 * 1000));
  loader.Write("\x03");  // Ctrl-C
  EXPECT_TRUE(loader.WaitFor(Noted("SIGINT"), 5000)) << loader.Output();
  EXPECT_LT(BlocksWritten(sim), 1000) << "the signals came too late in the download";

  // The update goes on to its end; after a successful update the program ends with 0.
  EXPECT_EQ(loader.Wait(20 * 60 * 1000), 0) << loader.Output();
  const std::string output = loader.Output();
  EXPECT_NE(output.find("Download OK!!!"), std::string::npos) << output;
  EXPECT_NE(output.find("The update has finished: the program ends, as SIGTERM asked."),
            std::string::npos)
      << output;
  EXPECT_TRUE(loader.Echoes());

  ExpectImageAndOwnItems(sim.Stop(), VKM_IMAGE_FILE);
}

}  // namespace
