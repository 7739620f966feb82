// vkm310-nv against vkm310-modem-sim on a pseudo-terminal, with SIGHUP arriving in the middle of
// a restore's NV writes (a closed SSH session): the restore writes every item, resets the modem
// and waits for it, and only then does the program end, with its usual status after a success.
// About a minute and a half.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

// How many NV writes the modem has logged.
int NvWrites(const VirtualModemProcess& sim) {
  const std::string log = sim.Output();
  int n = 0;
  for (auto at = log.find("DM>  27 "); at != std::string::npos; at = log.find("DM>  27 ", at + 1))
    ++n;
  return n;
}

TEST(NvSignals, SighupDuringTheRestoreWaitsForItsLastWrite) {
  ProgramFolders folders;
  ASSERT_TRUE(folders.Made());
  const auto env = folders.Env();
  VirtualModemProcess sim({.comdir = folders.Com(), .port = 1});
  ASSERT_TRUE(sim.WaitUntilReady()) << sim.Output();
  {
    ChildProcess backup({VKM_NV_PROGRAM, "backup", "--port", "1"}, env);
    ASSERT_EQ(backup.Wait(3 * 60 * 1000), 0) << backup.Output();
  }
  ChildProcess restore({VKM_NV_PROGRAM, "restore", "--port", "1", "--yes", folders.BackupPath()},
                       env);
  for (int waited = 0; waited < 2 * 60 * 1000 && NvWrites(sim) < 12; waited += 100)
    sim.WaitFor("summary", 100);  // a pause that ends early only when the modem stops
  ASSERT_GE(NvWrites(sim), 12) << restore.Output();
  restore.Signal(SIGHUP);
  EXPECT_TRUE(restore.WaitFor("SIGHUP received", 5000)) << restore.Output();
  EXPECT_EQ(restore.Wait(2 * 60 * 1000), 0) << restore.Output();
  EXPECT_NE(restore.Output().find("Restored from"), std::string::npos) << restore.Output();
  EXPECT_EQ(NvWrites(sim), 51) << sim.Output();
  const std::string summary = sim.Stop();
  EXPECT_NE(summary.find("NV items differing from the original: none"), std::string::npos)
      << sim.Output();
}

}  // namespace
