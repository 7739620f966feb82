// An NV backup goes only into the modem it came from: the modem's serial number, read over AT,
// must equal the one recorded with the backup. The tools that write a backup into a modem
// (vkm310-nv restore, vkm310-loader --recover) ask this one question before the first write.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "ops/nv_backup_record.h"

namespace tools {

// The modem about to be written, as the tool found it.
struct ModemSeen {
  int port = 0;
  std::string serial;   // "" when the modem tells none
  std::string version;  // "" when unknown
};

// True when the NV items of `file`, backed up as `record` says (null: no record says), may be
// written into `modem`. Serials that differ are
// refused, naming both and the file. A serial unknown on either side is said and asked about on
// `in`: only a person answers that question, or `unverifiedAllowed` (a flag of its own: the
// tools' --yes does not answer it). The reason of a refusal goes to `err` after "`program`: ".
bool MayWriteInto(const char* program, const std::string& file, const nvrecord::Record* record,
                  const ModemSeen& modem, bool unverifiedAllowed, std::istream& in,
                  std::ostream& out, std::ostream& err);

}  // namespace tools
