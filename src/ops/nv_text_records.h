// The text records written before the record store: one small file per backup beside the
// backups, "vkm_bkup-record-YYYYMMDD-HHMMSS-NNNN.txt", lines of key=value. The store reads them
// in once, when it is made; the files stay where they are.
#pragma once

#include <string>
#include <vector>

#include "ops/nv_backup_record.h"

namespace nvrecord {

constexpr char kTextRecordStem[] = "vkm_bkup-record-";
constexpr char kTextRecordExtension[] = ".txt";

// Reads one text record; false for a file that is not a whole record. Every field is checked:
// the file may have been edited or cut short.
bool ReadTextRecord(const std::string& path, Record& record);
// The whole text records in `folder`, ordered by their time (the only order they have), their
// names breaking ties.
std::vector<Record> TextRecords(const std::string& folder);

}  // namespace nvrecord
