// The update's exchange with the modem, from the switch into DM to the reset after the NV
// restore, held request by request to the form, line speed and pauses the modem depends on.
#include <memory>

#include "../support/progress_recorder.h"
#include "../support/wire_table.h"
#include "link/modem_link.h"
#include "platform/services.h"
#include "platform/test/test_backend.h"
#include "sim/in_process_modem.h"
#include "temp_state_folder.h"

namespace {

using wiretable::kAnyGap;
using wiretable::kAt;
using wiretable::kBoot;
using wiretable::kDm;

// Gaps run from the start of one request to the start of the next. Every DM transaction pauses
// 200 ms after its write; the reply has come by then, so the pauses after it follow at once.
// clang-format off
const std::vector<wiretable::Row> kUpdateWire = {
    // phase         request                 count form  baud    least gap (ms)
    {"discovery",    "ATE0V0\r\n",           1,    kAt,  115200, kAnyGap},
    {"init",         "ATE0V0\r",             1,    kAt,  115200, 0},
    {"init",         "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    // Into DM: the switch, then 500 ms, the port to 38400 and 2000 ms to settle.
    {"mode control", "AT$QCDMG\r\n",         1,    kAt,  115200, 1000},
    {"mode control", "29 01 00",             1,    kDm,  38400,  500 + 2000},
    // NV backup: 2000 ms after going offline; 1000 ms after the count; 300 ms per item.
    {"NV backup",    "41 30 30 30 30 30 30", 1,    kDm,  38400,  200 + 2000},
    {"NV backup",    "26 6B 00",             1,    kDm,  38400,  200 + 1000},
    {"NV backup",    "26",                   50,   kDm,  38400,  200 + 300},
    // Download: the switch in DM form; 1000 ms, the port to 115200 (500 + 2000 ms), 1000 ms;
    // blocks and the closing request in the downloader's leading-flag form; 2000 ms before
    // the closing request.
    {"download",     "3A",                   1,    kDm,  38400,  200 + 300},
    {"download",     "11 00 00 00 00 00",    1,    kBoot, 115200, 200 + 1000 + 500 + 2000 + 1000},
    {"download",     "11 00",                2227, kBoot, 115200, 200},
    {"download",     "0A",                   1,    kBoot, 115200, 200 + 2000},
    // The reset wait: the port back to 115200 (500 + 2000 ms), the 15 s ramp, the modem
    // initialised (500 ms, 1000 ms), then DM and offline again.
    {"reset wait",   "ATE0V0\r",             1,    kAt,  115200, 200 + 500 + 2000 + 15000},
    {"reset wait",   "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    {"mode control", "AT$QCDMG\r\n",         1,    kAt,  115200, 1000},
    {"mode control", "29 01 00",             1,    kDm,  38400,  500 + 2000},
    // NV restore: 1000 ms after the count, 300 ms after every line, then the reset request.
    {"NV restore",   "41 30 30 30 30 30 30", 1,    kDm,  38400,  200 + 2000},
    {"NV restore",   "27 6B 00",             1,    kDm,  38400,  200 + 1000},
    {"NV restore",   "27",                   50,   kDm,  38400,  200 + 300},
    {"NV restore",   "29 02 00",             1,    kDm,  38400,  200 + 300},
};
// clang-format on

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
