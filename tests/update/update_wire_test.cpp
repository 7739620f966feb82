// The whole session on the wire, from discovery's probe to the update's last "AT$KXMODE=RESET\r":
// every AT command, pause, reset wait, speed change and DM request, held to the table of the
// exchange. The serial number is asked for once, in discovery, and never by the update.
#include "../support/update_wire.h"
#include "../support/loader_fixture.h"

namespace {

using wiretable::kAnyGap;
using wiretable::kAt;
using wiretable::kDm;

// The vendor reset and its wait, the pre-update script, into DM and offline; then the backup,
// the download and the restore as the engine makes them; then the last reset wait, the
// post-update script and the final reset.
// clang-format off
const std::vector<wiretable::Row> kBefore = {
    // phase         request                 count form  baud    least gap (ms)
    {"reset",        "AT$KXMODE=RESET\r",    1,    kAt,  115200, kAnyGap},
    {"reset wait",   "ATE0V0\r",             1,    kAt,  115200, 500 + 2000 + 15000},
    {"reset wait",   "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    {"pre-update",   "AT*SKT*SETPN=0\r",     1,    kAt,  115200, 1000},
    {"mode control", "AT$QCDMG\r\n",         1,    kAt,  115200, 500},
    {"mode control", "29 01 00",             1,    kDm,  38400,  500 + 2000},
};
const std::vector<wiretable::Row> kAfter = {
    {"reset wait",   "ATE0V0\r",             1,    kAt,  115200, 200 + 500 + 2000 + 15000},
    {"reset wait",   "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    {"post-update",  "AT$CUSTID=RIVURIZ\r",  1,    kAt,  115200, 1000},
    {"reset",        "AT$KXMODE=RESET\r",    1,    kAt,  115200, 500},
};
// clang-format on
// Discovery, then (whenever the user presses Download) the update.
const std::vector<wiretable::Row> kSessionWire =
    updatewire::Join({updatewire::kDiscovery, kBefore, updatewire::kBackup, updatewire::kDownload,
                      updatewire::kRestore, kAfter});

TEST_F(LoaderTest, TheWholeSessionOnTheWire) {
  AttachModem();
  AcceptAndDiscover();
  window.Press(IDC_DOWNLOAD);
  ASSERT_EQ(RunDialog(), IDOK);
  wiretable::Expect(model().GetWireLog()->Requests(), kSessionWire, 20);
}

}  // namespace
