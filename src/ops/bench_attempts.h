// The bench's attempts: one row per modem a lane of vkm310-bench took, in a table of the record
// store beside the backups' records. An attempt is written when its lane starts the loader,
// again when the modem has told its serial and version, and once more when it ends. A bench
// that dies leaves its attempts "running": read back, such an attempt whose bench no longer
// runs shows as ended while running.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "ops/nv_record_store.h"
#include "platform/process_identity.h"

namespace nvrecord {

constexpr char kCreateAttemptsTable[] =
    "CREATE TABLE bench_attempts ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " serial TEXT NOT NULL,"
    " port INTEGER NOT NULL,"
    " device TEXT NOT NULL,"
    " version_before TEXT NOT NULL,"
    " version_after TEXT NOT NULL,"
    " backup_file TEXT NOT NULL,"
    " backup_checksum TEXT NOT NULL,"
    " image_sha256 TEXT NOT NULL,"
    " started INTEGER NOT NULL,"
    " ended INTEGER NOT NULL,"
    " outcome TEXT NOT NULL,"
    " program TEXT NOT NULL,"
    " pid INTEGER NOT NULL,"
    " start_ticks INTEGER NOT NULL,"
    " boot_id TEXT NOT NULL)";

struct Attempt {
  std::int64_t id = 0;         // row id: the later attempt has the larger id
  std::string serial;          // "" while unknown, or when the modem told none
  int port = 0;                // n of COMn
  std::string device;          // the device behind the port
  std::string versionBefore;   // the modem's firmware when found
  std::string versionAfter;    // the carried version once done; "" otherwise
  std::string backupFile;      // the NV backup its update made; "" when none
  std::string backupChecksum;  // that backup's checksum (Checksum); "" when none
  std::string imageSha256;     // of the carried image: 64 lower-case hex digits
  std::time_t started = 0;
  std::time_t ended = 0;              // 0 while it runs
  std::string outcome;                // kRunning, kDone, or what ended it
  std::string program;                // "vkm310-bench 1.0.0.1"
  platform::ProcessIdentity process;  // the bench that ran it
};

// Adds `attempt` as the newest one and sets attempt.id; its texts are cut and made printable as
// they will be read back. False for an attempt without a port, program or outcome, or when it
// cannot be written.
bool InsertAttempt(Store& store, Attempt& attempt);
// Writes what has been learnt of attempt `attempt.id` since (serial, device, versions, backup,
// end, outcome). False when there is no such attempt or it cannot be written.
bool UpdateAttempt(Store& store, const Attempt& attempt);
// Every sound attempt, oldest first (at most kMaxRecordsRead, the newest). False when the
// store cannot be read.
bool Attempts(Store& store, std::vector<Attempt>& attempts);

// An attempt still marked running whose bench is gone.
bool AttemptCutShort(const Attempt& attempt);
// What to show for its outcome: kRunning becomes "ended while running" once its bench is gone.
std::string AttemptOutcomeText(const Attempt& attempt);

}  // namespace nvrecord
