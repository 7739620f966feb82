// Which backup holds a modem's own items: chosen by the modem's records, never by the clock.
// The tools that write items back (vkm310-nv restore, the recovery) choose through here.
#pragma once

#include <string>

#include "ops/nv_backup_record.h"

namespace nvrecord {

struct Choice {
  bool hasRecord = false;  // the modem has a record; `newest` is its newest one
  Record newest;
  std::string file;  // the sound backup file holding its items; empty when none is chosen
};
// The records of this modem: with `serial` known, the records of that serial, and when there
// are none, the records of `port` whose serial is unknown; with `serial` unknown, the records of
// `port`. Records with another known serial are never taken. `newest` by row id; `file` is the
// sound backup whose checksum is newest.checksum, chosen only when NeedsRepair(newest).
Choice ChooseForModem(const std::string& backupPath, const std::string& serial, int port);

}  // namespace nvrecord
