// The whole update on the wire, from the first "AT$KXMODE=RESET\r" to the last: every AT
// command, pause, reset wait, speed change and DM request, held to the table of the exchange.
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
const std::vector<wiretable::Row> kOnDownloadWire = updatewire::Join(
    {kBefore, updatewire::kBackup, updatewire::kDownload, updatewire::kRestore, kAfter});

TEST_F(LoaderTest, TheWholeUpdateOnTheWire) {
  AttachModem();
  AcceptAndDiscover();
  window.Call([&] { model().GetWireLog()->Clear(); });
  window.Press(IDC_DOWNLOAD);
  ASSERT_EQ(RunDialog(), IDOK);
  wiretable::Expect(model().GetWireLog()->Requests(), kOnDownloadWire, 20);
}

}  // namespace
