// Backup, download of the carried image and restore against the virtual modem: it ends with the
// new firmware and its NV items as they were before.
#include "data/firmware_image.h"
#include "ops_fixture.h"
#include "platform/services.h"

namespace {

TEST_F(OpsTest, UpdateLeavesNewFirmwareAndRestoredItems) {
  Start();
  ASSERT_TRUE(link.BackupNv());
  ASSERT_TRUE(link.DownloadImage());
  EXPECT_EQ(model().BlocksWritten(), 2228);

  // The new firmware starts with factory items; the restore brings the old ones back.
  Sleep(15000);
  ASSERT_TRUE(link.SetLinkMode(1));
  char version[24];
  link.InitModem(version, sizeof version);
  EXPECT_STREQ(version, "From: TQZ0.3.7");
  EXPECT_EQ(model().Nv(), sim::NvStore::FactoryDefaults());
  ASSERT_TRUE(link.SetLinkMode(0));
  ASSERT_TRUE(link.GoOffline());
  ASSERT_TRUE(link.RestoreNv());
  EXPECT_EQ(model().Nv(), model().OriginalNv());
  EXPECT_EQ(model().ResetCount(), 2);
}

}  // namespace
