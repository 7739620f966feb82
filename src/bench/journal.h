// The bench's side of the record store: the serial's newest backup record for the lanes'
// decisions, and each lane's attempt written as it starts and ends.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "bench/lane.h"
#include "ops/bench_attempts.h"
#include "ops/nv_record_store.h"

namespace bench {

// What every attempt of this bench carries.
struct AttemptCommon {
  std::string imageSha256;
  std::string program;  // "vkm310-bench 1.0.0.1"
  platform::ProcessIdentity process;
};

class Journal : public RecordLookup {
 public:
  Journal(std::string backupPath, AttemptCommon common);

  bool Open();
  std::optional<nvrecord::Record> Newest(const std::string& serial, int port) override;

  // The lane on `port` has started an attempt (or ended one it never started): writes what
  // its row shows. False when the store cannot be written (the bench goes on; the row shows
  // it).
  bool Start(const LaneRow& row, std::time_t now);
  bool End(const LaneRow& row, std::time_t now);

 private:
  struct Running {
    nvrecord::Attempt attempt;
    std::int64_t newestBackupAtStart = 0;  // backups with larger ids were made since
  };
  void FillBackup(Running& open);
  void FillFromRow(nvrecord::Attempt& attempt, const LaneRow& row);

  std::string m_backupPath;
  AttemptCommon m_common;
  nvrecord::Store m_store;
  bool m_open = false;
  std::map<int, Running> m_running;  // by port
};

}  // namespace bench
