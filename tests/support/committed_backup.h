// A backup committed as a program commits it: the file put in place with its record, for tests
// where another loader's backup takes the backup file's name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"

// Commits `content` as the newest backup at `path`, made by an update on COM`port` that runs
// (or ended with `outcome`). The record's id; 0 when the commit failed.
inline std::int64_t CommitBackup(const std::string& path, const std::string& content, int port = 2,
                                 const char* outcome = nvrecord::kRunning) {
  nvfile::PendingBackup backup(path);
  std::FILE* file = backup.Open();
  if (file == nullptr) return 0;
  std::fputs(content.c_str(), file);
  nvrecord::Record record;
  record.program = "vkm310-loader";
  record.port = port;
  record.time = std::time(nullptr);
  record.checksum = nvrecord::Checksum(content);
  record.outcome = outcome;
  return backup.Commit(record) ? record.id : 0;
}
