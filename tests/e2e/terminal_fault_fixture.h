// Rows of the fault matrix run on real processes: vkm310-loader's terminal front-end against
// vkm310-modem-sim on a pseudo-terminal, the modem told to misbehave by its fault flags. The
// technician accepts the disclaimer, presses Download if the modem was found, and ends the
// program once the status the row expects has shown. Afterwards: no false success, the exit
// status of a run without an update, the earlier NV backup untouched (a fault before the backup
// was complete) or kept as a dated copy, and the modem's own account of what was written.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../support/nv_backup_text.h"
#include "ops/nv_backup_record.h"
#include "ops/nv_record_store.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

struct TerminalFaultRow {
  const char* name;
  VirtualModemOptions fault;  // the modem's faults (RunRow sets its folder, port and image)
  const char* status;         // the last status text the loader prints
  const char* summary;        // a line of the modem's summary at the end
  int timeoutMs;              // from Download (or discovery) to the status
  bool beforeBackup;          // strikes before a new backup is complete
};

inline void PrintTo(const TerminalFaultRow& row, std::ostream* os) {
  *os << row.name;
}

class TerminalFaultTest : public ::testing::TestWithParam<TerminalFaultRow> {
 protected:
  // A backup from an earlier update that the run must never lose.
  const std::string kEarlierBackup = BackupWithPlaceholders({0}, "E1");

  void SetUp() override {
    ASSERT_TRUE(m_folders.Made());
    std::ofstream(BackupPath(), std::ios::binary) << kEarlierBackup;
  }

  std::string BackupPath() const { return m_folders.BackupPath(); }

  void RunRow() {
    const TerminalFaultRow& row = GetParam();
    VirtualModemOptions modem = row.fault;
    modem.comdir = m_folders.Com();
    modem.port = 5;
    modem.expectImage = VKM_IMAGE_FILE;
    VirtualModemProcess sim(modem);
    ASSERT_TRUE(sim.WaitUntilReady()) << sim.Output();
    // The pseudo-terminal behind COM5, while the virtual modem holds it open.
    std::error_code noDevice;
    const std::string device =
        std::filesystem::canonical(m_folders.Com() + "/COM5", noDevice).string();
    ASSERT_FALSE(noDevice) << noDevice.message();

    ChildProcess loader({VKM_LOADER_PROGRAM}, m_folders.Env());
    ASSERT_TRUE(loader.WaitFor("Accept", 5000)) << loader.Output();
    loader.Write("a\n");
    // Discovery probes nine ports, three seconds at most for the one that is there.
    const auto found = [&] {
      return loader.Output().find("Ready to DOWNLOAD ...") != std::string::npos;
    };
    const auto missed = [&] {
      return loader.Output().find("Error! NO MODEM FOUND") != std::string::npos;
    };
    for (int waited = 0; waited < 20000 && !found() && !missed(); waited += 200)
      loader.WaitFor("Ready to DOWNLOAD ...", 200);
    ASSERT_TRUE(found() || missed()) << loader.Output();
    if (found()) loader.Write("d\n");
    EXPECT_TRUE(loader.WaitFor(row.status, row.timeoutMs)) << loader.Output();
    loader.CloseInput();  // Cancel, once no handler runs
    EXPECT_EQ(loader.Wait(10000), 1) << loader.Output();
    EXPECT_EQ(loader.Output().find("Download OK!!!"), std::string::npos) << loader.Output();

    const std::string summary = sim.Stop();
    ASSERT_FALSE(summary.empty()) << sim.Output();
    EXPECT_NE(summary.find(row.summary), std::string::npos) << summary;

    // The earlier backup is where it was, or kept as a dated copy beside a new one, which has a
    // record that says how its update ended and which device its port was.
    bool kept = false;
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(m_folders.State() + "/vkm310-loader")) {
      if (entry.path().filename().string().rfind(nvrecord::kStoreName, 0) == 0) continue;
      ++files;
      std::ifstream in(entry.path(), std::ios::binary);
      kept = kept || std::string(std::istreambuf_iterator<char>(in), {}) == kEarlierBackup;
    }
    EXPECT_TRUE(kept) << "the earlier backup is lost";
    EXPECT_LE(files, 2) << "a half-written backup was left";
    const std::vector<nvrecord::Record> records = nvrecord::All(BackupPath());
    ASSERT_EQ(records.size(), static_cast<std::size_t>(files - 1))
        << "one record for the new backup";
    for (const nvrecord::Record& record : records) {
      EXPECT_EQ(record.port, 5);
      EXPECT_EQ(record.device, device);
      EXPECT_NE(record.outcome, nvrecord::kRunning);
    }
    if (row.beforeBackup) {
      std::ifstream in(BackupPath(), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kEarlierBackup);
      EXPECT_EQ(files, 1);
    }
  }

  ProgramFolders m_folders;
};
