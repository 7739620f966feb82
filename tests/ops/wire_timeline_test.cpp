// The update's exchange with the modem, from the switch into DM to the reset after the NV
// restore, held request by request to the form, line speed and pauses the modem depends on.
#include <memory>

#include "../support/progress_recorder.h"
#include "../support/update_wire.h"
#include "link/modem_link.h"
#include "platform/services.h"
#include "platform/test/test_backend.h"
#include "sim/in_process_modem.h"
#include "temp_state_folder.h"

namespace {

using wiretable::kAnyGap;
using wiretable::kAt;
using wiretable::kDm;

// The engine's part of the update: discovery and the modem's initialisation, into DM and
// offline (the switch, 500 ms, the port to 38400, 2000 ms to settle), then the backup, the
// download and the restore as the update makes them.
// clang-format off
const std::vector<wiretable::Row> kEngineStart = {
    // phase         request                 count form  baud    least gap (ms)
    {"discovery",    "ATE0V0\r\n",           1,    kAt,  115200, kAnyGap},
    {"init",         "ATE0V0\r",             1,    kAt,  115200, 0},
    {"init",         "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    {"mode control", "AT$QCDMG\r\n",         1,    kAt,  115200, 1000},
    {"mode control", "29 01 00",             1,    kDm,  38400,  500 + 2000},
};
// clang-format on
const std::vector<wiretable::Row> kUpdateWire = updatewire::Join(
    {kEngineStart, updatewire::kBackup, updatewire::kDownload, updatewire::kRestore});

TEST(WireTimeline, BackupDownloadAndRestoreAsTheModemNeedsThem) {
  TempStateFolder state;
  platform::test::ScopedTestBackend scoped;
  ProgressRecorder progress;
  auto modem = std::make_shared<sim::InProcessModem>(sim::Settings{}, &scoped.backend);
  scoped.backend.Attach(1, modem);
  modem->Model().KeepWireLog(true);
  CModemLink link;

  ASSERT_TRUE(link.FindModem());
  link.InitModem(nullptr, 0);
  ASSERT_TRUE(link.SetLinkMode(0));
  ASSERT_TRUE(link.GoOffline());
  ASSERT_TRUE(link.BackupNv());
  ASSERT_TRUE(link.DownloadImage());
  link.SetLinkMode(1);
  Sleep(15000);  // the progress ramp of the reset wait
  link.InitModem(nullptr, 0);
  ASSERT_TRUE(link.SetLinkMode(0));
  ASSERT_TRUE(link.GoOffline());
  ASSERT_TRUE(link.RestoreNv());

  wiretable::Expect(modem->Model().GetWireLog()->Requests(), kUpdateWire, 20);
  EXPECT_EQ(modem->Model().Nv(), modem->Model().OriginalNv());
}

}  // namespace
