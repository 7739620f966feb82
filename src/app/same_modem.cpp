/*
 * Decides whether an NV backup may be written into the modem found on a port, by comparing the
 * serial recorded with the backup against the one the modem gave. When both serials are known, the
 * answer is yes or no without a question. When either is missing, the tool says which one is
 * missing and either lets the write through on the flag or asks on `in`.
 */
#include "app/same_modem.h"

#include "app/tool_support.h"
#include "link/serial_number.h"

namespace tools {

bool MayWriteInto(const char* program, const std::string& file, const nvrecord::Record* record,
                  const ModemSeen& modem, bool unverifiedAllowed, std::istream& in,
                  std::ostream& out, std::ostream& err) {
  const std::string com = "COM" + std::to_string(modem.port);
  // A null record is handled as an empty serial, so it takes the unverified path below.
  const std::string backupSerial = record != nullptr ? record->serial : "";
  // Only here is the answer settled without a question: serialno::Same decides, and a mismatch
  // names both serials and the file.
  if (!backupSerial.empty() && !modem.serial.empty()) {
    if (serialno::Same(backupSerial, modem.serial)) return true;
    err << program << ": " << file << " holds the NV items of the modem with serial "
        << backupSerial << ", but the modem on " << com << " has serial " << modem.serial
        << ": nothing written\n";
    return false;
  }
  // The reason names the first unknown found: the modem's serial, then a missing record, then a
  // record without a serial.
  if (modem.serial.empty()) {
    out << "The modem on " << com << " tells no serial number";
  } else if (record == nullptr) {
    out << "No record says which modem " << file << " came from";
  } else {
    out << "The record of " << file << " names no serial number";
  }
  out << ": it cannot be checked that these NV items are its own.\n";
  // The flag is checked before the question, so with it `in` is never read.
  if (unverifiedAllowed) {
    out << "Written all the same, as --unverified-modem asks.\n";
    return true;
  }
  // Ended input counts as a no, since Confirmed is false when getline fails.
  if (Confirmed("Write them into the modem on " + com + " all the same?", in, out)) return true;
  err << program << ": not written: the modem's serial could not be checked against the "
      << "backup's (--unverified-modem writes all the same)\n";
  return false;
}

}  // namespace tools
