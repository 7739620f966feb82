/*
 * Saves the bench report as CSV. It loads every attempt from the record store opened at the backup
 * path and prints them in CSV form to a temporary ".part" file, then renames that file over the
 * chosen path. Each failure sets an error text and returns false.
 */
#include "bench/window/report_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "bench/report.h"
#include "ops/bench_attempts.h"
#include "ops/nv_record_store.h"

namespace bench::window {

bool SaveCsvReport(const std::string& backupPath, const std::string& csvPath, std::string& error) {
  nvrecord::Store store;
  std::vector<nvrecord::Attempt> attempts;
  if (!store.Open(backupPath) || !nvrecord::Attempts(store, attempts)) {
    error = "the record store cannot be read";
    return false;
  }
  // Written beside the target and renamed over it: a failed write leaves an older report whole.
  const std::string temporary = csvPath + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      // errno still holds the reason the open failed, so the message names it.
      error = csvPath + ": " + std::strerror(errno);
      return false;
    }
    PrintReport(out, attempts, 0, ReportForm::kCsv);
    out.flush();
    if (!out) {
      error = csvPath + ": the file could not be written";
      out.close();
      // The half-written part file is removed, and the earlier report at csvPath stays untouched.
      unlink(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), csvPath.c_str()) != 0) {
    error = csvPath + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace bench::window
