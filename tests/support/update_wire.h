// The update's exchange with the modem, phase by phase, as the wire tables of the engine and of
// the whole update share it: each request's form, line speed and least gap since the request
// before it (tests/support/wire_table.h). Gaps run from the start of one request to the start
// of the next. Every DM transaction pauses 200 ms after its write; the reply has come by then,
// so the pauses after it follow at once. A reset wait is the port back at 115200 (500 + 2000 ms)
// and a 15 s ramp; the modem is then initialised (500 ms, 1000 ms).
#pragma once

#include <initializer_list>
#include <vector>

#include "wire_table.h"

namespace updatewire {

using wiretable::kAnyGap;
using wiretable::kAt;
using wiretable::kBoot;
using wiretable::kDm;
using wiretable::Row;

// clang-format off

// Discovery from the dialog's timer: the probe; the modem's initialisation at once after its
// answer (500 ms, 1000 ms); the version query; and once its answer is in, the serial number.
inline const std::vector<Row> kDiscovery = {
    // phase         request                 count form  baud    least gap (ms)
    {"discovery",    "ATE0V0\r\n",           1,    kAt,  115200, kAnyGap},
    {"discovery",    "ATE0V0\r",             1,    kAt,  115200, 0},
    {"discovery",    "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    {"discovery",    "AT+GMR\r",             1,    kAt,  115200, 1000},
    {"discovery",    "AT+GSN\r",             1,    kAt,  115200, 0},
};

// NV backup: 2000 ms after going offline; 1000 ms after the count; 300 ms per item.
inline const std::vector<Row> kBackup = {
    // phase         request                 count form  baud    least gap (ms)
    {"NV backup",    "41 30 30 30 30 30 30", 1,    kDm,  38400,  200 + 2000},
    {"NV backup",    "26 6B 00",             1,    kDm,  38400,  200 + 1000},
    {"NV backup",    "26",                   50,   kDm,  38400,  200 + 300},
};

// Download: the switch in DM form; 1000 ms, the port to 115200 (500 + 2000 ms), 1000 ms; blocks
// and the closing request in the downloader's leading-flag form; 2000 ms before the closing
// request.
inline const std::vector<Row> kDownload = {
    {"download",     "3A",                   1,    kDm,   38400,  200 + 300},
    {"download",     "11 00 00 00 00 00",    1,    kBoot, 115200, 200 + 1000 + 500 + 2000 + 1000},
    {"download",     "11 00",                2227, kBoot, 115200, 200},
    {"download",     "0A",                   1,    kBoot, 115200, 200 + 2000},
};

// The reset wait after the download, DM and offline again, and the NV restore: 1000 ms after
// the count, 300 ms after every line, then the reset request.
inline const std::vector<Row> kRestore = {
    {"reset wait",   "ATE0V0\r",             1,    kAt,  115200, 200 + 500 + 2000 + 15000},
    {"reset wait",   "AT$KXMODE=OFFLINE\r",  1,    kAt,  115200, 500},
    {"mode control", "AT$QCDMG\r\n",         1,    kAt,  115200, 1000},
    {"mode control", "29 01 00",             1,    kDm,  38400,  500 + 2000},
    {"NV restore",   "41 30 30 30 30 30 30", 1,    kDm,  38400,  200 + 2000},
    {"NV restore",   "27 6B 00",             1,    kDm,  38400,  200 + 1000},
    {"NV restore",   "27",                   50,   kDm,  38400,  200 + 300},
    {"NV restore",   "29 02 00",             1,    kDm,  38400,  200 + 300},
};

// clang-format on

inline std::vector<Row> Join(std::initializer_list<std::vector<Row>> parts) {
  std::vector<Row> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace updatewire
