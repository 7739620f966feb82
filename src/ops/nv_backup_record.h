// Where an NV backup came from and how its update ended: one record per backup in the record
// store beside the backups (ops/nv_record_store.h). The backup file itself keeps its format; a
// record names its backup by the checksum of its content, which also holds when the backup has
// since become a dated copy. Records are ordered by their row ids, never by the clock, and are
// never deleted.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/process_identity.h"

namespace nvrecord {

constexpr char kRunning[] = "running";
constexpr char kDone[] = "done";
constexpr char kFailedAt[] = "failed at ";  // followed by the step: "failed at Download"

struct Record {
  std::int64_t id = 0;                // row id in the store: the later record has the larger id
  std::string serial;                 // the modem's serial number; "" when unknown
  int port = 0;                       // n of COMn
  std::string device;                 // the device COMn opened; "" when unknown
  std::string version;                // the modem's firmware version when it was found
  std::time_t time = 0;               // when the backup was made
  std::string checksum;               // of the backup's content (Checksum)
  std::string program;                // "vkm310-loader" (an update) or "vkm310-nv" (a backup alone)
  platform::ProcessIdentity process;  // the program that made it
  std::string outcome;                // kRunning, kDone, or kFailedAt and the step
  std::time_t repairedAt = 0;         // when a repair wrote its items back; 0: never
  std::string repairedBy;             // "vkm310-nv restore", "vkm310-loader --recover"
};

// The checksum of a backup's content: 16 hex digits.
std::string Checksum(const std::string& content);
// The whole content of the file open on `fd`, read from its start; false on a read error or a
// file larger than any backup can be.
bool ReadAll(int fd, std::string& content);
// The checksum of the file at `path`; empty when it cannot be read whole.
std::string ChecksumOfFile(const std::string& path);

// The records in the store beside the backup at `backupPath`, oldest first (by row id). Empty
// when the store cannot be read: a damaged store has no record.
std::vector<Record> All(const std::string& backupPath);

// True for an update that stopped between its backup and its end: failed at a step, or still
// marked running while its program is gone.
bool UpdateCutShort(const Record& record);
// An update cut short whose items no repair has written back yet.
bool NeedsRepair(const Record& record);

// Sets how the update of record `id` ended. False when it could not be written.
bool SetOutcome(const std::string& backupPath, std::int64_t id, const std::string& outcome);
// Notes that a repair (`by`) wrote the items of record `id` back, now. False when it could not
// be written.
bool MarkRepaired(const std::string& backupPath, std::int64_t id, const std::string& by);

// "YYYY-MM-DD HH:MM:SS" in local time; "?" for no time.
std::string TimeText(std::time_t t);

// What to show for the outcome: kRunning becomes "ended while running" once its program is
// gone; a repair is shown after it.
std::string OutcomeText(const Record& record);

}  // namespace nvrecord
