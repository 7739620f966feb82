// The whole update on the wire, from the first "AT$KXMODE=RESET\r" to the last: every AT
// command, pause, reset wait, speed change and DM request, held to the table of the exchange.
#include "../support/loader_fixture.h"
#include "../support/wire_table.h"

namespace {

using wiretable::kAnyGap;
using wiretable::kAt;
using wiretable::kBoot;
using wiretable::kDm;

// Gaps run from the start of one request to the start of the next. A reset wait is the port
// back at 115200 (500 + 2000 ms) and a 15 s ramp; the modem is then initialised (500 ms,
// 1000 ms). Every DM transaction pauses 200 ms after its write; AT commands wait for their
// answer, which comes within a few milliseconds.
// clang-format off
const std::vector<wiretable::Row> kOnDownloadWire = {
    // phase          request                 count form  baud    least gap (ms)
    {"reset",         "AT$KXMODE=RESET\r",    1,    kAt,  115200, kAnyGap},
    {"reset wait",    "ATE0V0\r",             1,    kAt,  115200, 500 + 2000 + 15000},
    {"reset wait",    "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    {"pre-update",    "AT*SKT*SETPN=0\r",     1,    kAt,  115200, 1000},
    {"mode control",  "AT$QCDMG\r\n",         1,    kAt,  115200, 500},
    {"mode control",  "29 01 00",             1,    kDm,  38400,  500 + 2000},
    {"NV backup",     "41 30 30 30 30 30 30", 1,    kDm,  38400,  200 + 2000},
    {"NV backup",     "26 6B 00",             1,    kDm,  38400,  200 + 1000},
    {"NV backup",     "26",                   50,   kDm,  38400,  200 + 300},
    {"download",      "3A",                   1,    kDm,  38400,  200 + 300},
    {"download",      "11 00 00 00 00 00",    1,    kBoot, 115200, 200 + 1000 + 500 + 2000 + 1000},
    {"download",      "11 00",                2227, kBoot, 115200, 200},
    {"download",      "0A",                   1,    kBoot, 115200, 200 + 2000},
    {"reset wait",    "ATE0V0\r",             1,    kAt,  115200, 200 + 500 + 2000 + 15000},
    {"reset wait",    "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    {"mode control",  "AT$QCDMG\r\n",         1,    kAt,  115200, 1000},
    {"mode control",  "29 01 00",             1,    kDm,  38400,  500 + 2000},
    {"NV restore",    "41 30 30 30 30 30 30", 1,    kDm,  38400,  200 + 2000},
    {"NV restore",    "27 6B 00",             1,    kDm,  38400,  200 + 1000},
    {"NV restore",    "27",                   50,   kDm,  38400,  200 + 300},
    {"NV restore",    "29 02 00",             1,    kDm,  38400,  200 + 300},
    {"reset wait",    "ATE0V0\r",             1,    kAt,  115200, 200 + 500 + 2000 + 15000},
    {"reset wait",    "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    {"post-update",   "AT$CUSTID=RIVURIZ\r",  1,    kAt,  115200, 1000},
    {"reset",         "AT$KXMODE=RESET\r",    1,    kAt,  115200, 500},
};
// clang-format on

TEST_F(LoaderTest, TheWholeUpdateOnTheWire) {
  AttachModem();
  AcceptAndDiscover();
  window.Call([&] { model().GetWireLog()->Clear(); });
  window.Press(IDC_DOWNLOAD);
  ASSERT_EQ(RunDialog(), IDOK);
  wiretable::Expect(model().GetWireLog()->Requests(), kOnDownloadWire, 20);
}

}  // namespace
