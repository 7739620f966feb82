// The bench as a repair shop runs it, on real processes: four virtual modems on COM1 to COM4 of
// one COM folder, one state folder, vkm310-bench --once --yes with the real loader.
//   COM1: the factory firmware: updated.
//   COM2: the factory firmware, refusing its NV writes: the flash is written, the NV restore
//         fails; its own items stay in the backup that its record and the bench's row name,
//         and vkm310-nv restore puts them back afterwards.
//   COM3: already at the carried version (--flash-image): up to date, nothing written.
//   COM4: came back in its boot downloader after an update of it on this bench was killed at
//         the switch to the downloader (its power cut since): recovered, its own items restored
//         from that update's backup.
// Each lane's outcome in the bench's summary, its exit status, the attempts that
// `vkm310-bench report --csv` lists by serial, and each modem's flash and own NV items. The four
// run side by side: about twelve minutes of real time, with the earlier update and the restore.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "expect_image_and_own_items.h"
#include "ops/nv_backup_record.h"
#include "testsupport/child_process.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"

namespace {

constexpr char kOld[] = "TQZ0.2.9";
constexpr char kCarried[] = "TQZ0.3.7";

// What the bench must leave of one modem.
struct Unit {
  int port;
  const char* serial;
  const char* outcome;        // in the summary's row and the attempt
  const char* versionBefore;  // nullptr: not told (a modem in its downloader)
  const char* versionAfter;
  std::optional<bool> backup;  // whether the attempt names a backup; nullopt: not asked
};

const Unit kUnits[] = {
    {1, "91000000001", "done", kOld, kCarried, true},
    {2, "91000000002", "failed at NV Restore", kOld, "", true},
    {3, "91000000003", "up to date", kCarried, kCarried, false},
    {4, "91000000004", "recovered", nullptr, kCarried, std::nullopt},
};

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find(separator, at)) != std::string::npos;
       at = end + separator.size())
    parts.push_back(text.substr(at, end - at));
  if (at < text.size()) parts.push_back(text.substr(at));
  return parts;
}

// The summary's row of COM`port`: the line after "Summary:" that starts with the port.
std::string SummaryRow(const std::string& output, int port) {
  const std::size_t summary = output.rfind("\nSummary: ");
  if (summary == std::string::npos) return "";
  for (const std::string& line : Split(output.substr(summary + 1), "\n"))
    if (line.rfind("COM" + std::to_string(port) + " ", 0) == 0) return line;
  return "";
}

// The attempts of `vkm310-bench report --csv` by column name, one map per row.
std::vector<std::map<std::string, std::string>> CsvRows(const std::string& csv) {
  std::vector<std::string> lines = Split(csv, "\r\n");
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const std::vector<std::string> columns = Split(lines[0], ",");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // None of this run's fields holds a comma or a quote: a plain split reads them.
    const std::vector<std::string> fields = Split(lines[i], ",");
    EXPECT_EQ(fields.size(), columns.size()) << lines[i];
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < columns.size() && c < fields.size(); ++c)
      row[columns[c]] = fields[c];
    rows.push_back(row);
  }
  return rows;
}

class BenchOfFour : public ::testing::Test {
 protected:
  VirtualModemOptions Modem(const Unit& unit) const {
    return {.comdir = folders.Com(),
            .port = unit.port,
            .nvSeed = unit.port,
            .serial = unit.serial,
            .expectImage = VKM_IMAGE_FILE};
  }
  std::string RunNv(const std::vector<std::string>& args, int expectedStatus) {
    std::vector<std::string> argv = {VKM_NV_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess nv(argv, folders.Env());
    EXPECT_EQ(nv.Wait(5 * 60 * 1000), expectedStatus) << nv.Output();
    return nv.Output();
  }

  ProgramFolders folders;
  std::unique_ptr<VirtualModemProcess> sims[5];
};

TEST_F(BenchOfFour, EachLaneEndsAsItsModemAllowsAndNoModemLosesItsItems) {
  ASSERT_TRUE(folders.Made());
  // COM4's earlier update, killed once its modem has switched to the boot downloader: its
  // backup is made and its record still says running.
  {
    VirtualModemProcess earlier(Modem(kUnits[3]));
    ASSERT_TRUE(earlier.WaitUntilReady()) << earlier.Output();
    ChildProcess loader({VKM_LOADER_PROGRAM, "--port", "4"}, folders.Env());
    loader.Write("a\nd\n");
    ASSERT_TRUE(earlier.WaitFor("mode downloader", 3 * 60 * 1000)) << loader.Output();
    loader.Signal(SIGKILL);
    loader.Wait(10'000);
    earlier.Stop();
  }
  VirtualModemOptions refusing = Modem(kUnits[1]);
  refusing.refuseNvWrites = 2;
  VirtualModemOptions current = Modem(kUnits[2]);
  current.flashImage = VKM_IMAGE_FILE;
  VirtualModemOptions inDownloader = Modem(kUnits[3]);
  inDownloader.startInDownloader = true;
  sims[1] = std::make_unique<VirtualModemProcess>(Modem(kUnits[0]));
  sims[2] = std::make_unique<VirtualModemProcess>(refusing);
  sims[3] = std::make_unique<VirtualModemProcess>(current);
  sims[4] = std::make_unique<VirtualModemProcess>(inDownloader);
  for (int port = 1; port <= 4; ++port)
    ASSERT_TRUE(sims[port]->WaitUntilReady()) << sims[port]->Output();

  ChildProcess bench({VKM_BENCH_PROGRAM, "--once", "--yes", "--loader=" VKM_LOADER_PROGRAM},
                     folders.Env());
  // One lane failed: the bench says so in its exit status.
  ASSERT_EQ(bench.Wait(20 * 60 * 1000), 1) << bench.Output();
  const std::string out = bench.Output();
  EXPECT_NE(out.find("Summary: running 0, done 2, failed 1, up to date 1\n"), std::string::npos)
      << out;
  for (const Unit& unit : kUnits) {
    const std::string row = SummaryRow(out, unit.port);
    EXPECT_TRUE(row.ends_with(" " + std::string(unit.outcome))) << "COM" << unit.port << ":\n"
                                                                << out;
    EXPECT_NE(row.find(unit.serial), std::string::npos) << row;
  }

  ChildProcess report({VKM_BENCH_PROGRAM, "report", "--csv"}, folders.Env());
  ASSERT_EQ(report.Wait(10'000), 0) << report.Output();
  const auto attempts = CsvRows(report.Output());
  EXPECT_EQ(attempts.size(), 4u) << report.Output();
  for (const Unit& unit : kUnits) {
    SCOPED_TRACE("COM" + std::to_string(unit.port));
    const auto row = std::find_if(attempts.begin(), attempts.end(),
                                  [&](const auto& a) { return a.at("serial") == unit.serial; });
    ASSERT_NE(row, attempts.end()) << report.Output();
    const auto& a = *row;
    EXPECT_EQ(a.at("port"), std::to_string(unit.port));
    EXPECT_EQ(a.at("outcome"), unit.outcome);
    if (unit.versionBefore != nullptr) {
      EXPECT_EQ(a.at("version_before"), unit.versionBefore);
    }
    EXPECT_EQ(a.at("version_after"), unit.versionAfter);
    EXPECT_EQ(a.at("image_sha256").size(), 64u);
    // Each attempt's own times: the update's and the recovery's took minutes.
    if (std::string(unit.outcome) != "up to date") {
      EXPECT_LT(a.at("started"), a.at("ended"));
    }
    if (unit.backup.has_value()) {
      EXPECT_EQ(!a.at("backup_file").empty(), *unit.backup) << a.at("backup_file");
    }
    // A backup the attempt names is there, with the content it was made with.
    if (!a.at("backup_file").empty()) {
      EXPECT_EQ(nvrecord::ChecksumOfFile(a.at("backup_file")), a.at("backup_checksum"));
    }
  }

  // The modems the bench left well: the carried image and their own items.
  for (int port : {1, 3, 4}) {
    SCOPED_TRACE("COM" + std::to_string(port));
    const std::string summary = sims[port]->Stop();
    ExpectImageAndOwnItems(summary, VKM_IMAGE_FILE);
    // Nothing was written into the modem that was up to date.
    if (port == 3) {
      EXPECT_NE(summary.find("blocks written: 0\n"), std::string::npos) << summary;
    }
  }

  // COM2's items are not lost: its record says its update failed after its backup and no
  // repair has written them back; the restore by its serial puts them back.
  const std::string list = RunNv({"list"}, 0);
  EXPECT_NE(list.find("on COM2 from the modem with serial " + std::string(kUnits[1].serial) +
                      ", firmware TQZ0.2.9: failed at NV Restore\n"),
            std::string::npos)
      << list;
  RunNv({"restore", "--port", "2", "--yes"}, 0);
  ExpectImageAndOwnItems(sims[2]->Stop(), VKM_IMAGE_FILE);
}

}  // namespace
