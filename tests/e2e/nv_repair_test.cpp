// After failed updates, the repair as the README walks through it, on real processes: two
// virtual modems with their own serial numbers and NV items refuse the updates' NV writes, so
// both updates end with "Error! NV Restore" and each modem keeps the new firmware with factory
// items in its DM mode. Then the modems swap ports (their cables changed hubs). A backup never
// goes into a modem it did not come from: another modem's file is refused, naming both
// serials; without a file the restore takes the modem's own backup by its serial, wherever it
// was made. About ten minutes of real time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "expect_image_and_own_items.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

constexpr char kSerialA[] = "A0A0A0A0A03";
constexpr char kSerialB[] = "B0B0B0B0B04";

// The dated copy or current backup that holds the items of the modem with `serial`, as the
// list shows it: the path on the line above the record that names the serial.
std::string BackupOf(const std::string& list, const std::string& serial) {
  std::string path;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = std::min(list.find('\n', at), list.size());
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    if (line.rfind("  ", 0) != 0) {
      path = line.substr(line.rfind(' ') + 1);
    } else if (line.find("serial " + serial) != std::string::npos) {
      return path;
    }
  }
  return "";
}

TEST(NvRepair, ModemsSwappedAfterFailedUpdatesEachGetsOnlyItsOwnItems) {
  ProgramFolders folders;
  ASSERT_TRUE(folders.Made());
  const auto env = folders.Env();

  VirtualModemProcess simA({.comdir = folders.Com(),
                            .port = 3,
                            .nvSeed = 3,
                            .serial = kSerialA,
                            .expectImage = VKM_IMAGE_FILE,
                            .refuseNvWrites = 2});
  VirtualModemProcess simB({.comdir = folders.Com(),
                            .port = 4,
                            .nvSeed = 4,
                            .serial = kSerialB,
                            .expectImage = VKM_IMAGE_FILE,
                            .refuseNvWrites = 2});
  ASSERT_TRUE(simA.WaitUntilReady()) << simA.Output();
  ASSERT_TRUE(simB.WaitUntilReady()) << simB.Output();
  {
    ChildProcess loaderA({VKM_LOADER_PROGRAM, "--port", "3"}, env);
    ChildProcess loaderB({VKM_LOADER_PROGRAM, "--port", "4"}, env);
    loaderA.Write("a\nd\n");
    loaderB.Write("a\nd\n");
    ASSERT_TRUE(loaderA.WaitFor("Error! NV Restore", 20 * 60 * 1000)) << loaderA.Output();
    ASSERT_TRUE(loaderB.WaitFor("Error! NV Restore", 20 * 60 * 1000)) << loaderB.Output();
    loaderA.CloseInput();
    loaderB.CloseInput();
    EXPECT_EQ(loaderA.Wait(30'000), 1) << loaderA.Output();
    EXPECT_EQ(loaderB.Wait(30'000), 1) << loaderB.Output();
  }
  std::string fileA;
  {
    ChildProcess nv({VKM_NV_PROGRAM, "list"}, env);
    EXPECT_EQ(nv.Wait(10'000), 0) << nv.Output();
    EXPECT_NE(nv.Output().find("on COM3 from the modem with serial " + std::string(kSerialA) +
                               ", firmware TQZ0.2.9: failed at NV Restore"),
              std::string::npos)
        << nv.Output();
    fileA = BackupOf(nv.Output(), kSerialA);
    ASSERT_FALSE(fileA.empty()) << nv.Output();
  }

  // The cables change hubs: modem A is now on COM4, modem B on COM3.
  const std::string com3 = folders.Com() + "/COM3";
  const std::string com4 = folders.Com() + "/COM4";
  std::filesystem::rename(com3, com3 + ".swap");
  std::filesystem::rename(com4, com3);
  std::filesystem::rename(com3 + ".swap", com4);
  {
    ChildProcess nv({VKM_NV_PROGRAM, "restore", "--port", "3", "--yes", fileA}, env);
    EXPECT_EQ(nv.Wait(5 * 60 * 1000), 1) << nv.Output();
    EXPECT_NE(
        nv.Output().find(fileA + " holds the NV items of the modem with serial " + kSerialA +
                         ", but the modem on COM3 has serial " + kSerialB + ": nothing written"),
        std::string::npos)
        << nv.Output();
    // A failed update leaves the modem in its DM mode: it was reset to tell its serial.
    EXPECT_NE(nv.Output().find("in its DM mode"), std::string::npos) << nv.Output();
  }
  {
    // Without a file: modem B's own backup, found by its serial though made on COM4.
    ChildProcess nv({VKM_NV_PROGRAM, "restore", "--port", "3", "--yes"}, env);
    EXPECT_EQ(nv.Wait(5 * 60 * 1000), 0) << nv.Output();
    EXPECT_NE(nv.Output().find("of the modem with serial " + std::string(kSerialB)),
              std::string::npos)
        << nv.Output();
  }
  {
    ChildProcess nv({VKM_NV_PROGRAM, "restore", "--port", "4", "--yes", fileA}, env);
    EXPECT_EQ(nv.Wait(5 * 60 * 1000), 0) << nv.Output();
  }
  for (VirtualModemProcess* sim : {&simA, &simB})
    ExpectImageAndOwnItems(sim->Stop(), VKM_IMAGE_FILE);
}

}  // namespace
