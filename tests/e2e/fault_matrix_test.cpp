// The fault matrix: one row per way the modem, the machine or the file system can let the
// technician down, each run as a whole session through the main dialog (the disclaimer
// accepted, discovery, Download) on the headless window backend, against the in-process virtual
// modem, in virtual time. After every row, whatever the fault:
//   - the run ended, within a bound of virtual time (a run that loops past an hour of virtual
//     time aborts the program);
//   - the status text is the row's, and "Download OK!!!" shows only with the carried image in
//     the modem's flash and the modem's own NV items back in its store;
//   - the Download button is as the row says, g_bBusy is clear and the port closed;
//   - the earlier NV backup put in the state folder before the run is still there, untouched
//     or kept as a dated copy, and no half-written backup is left behind.
// Each row prints its observed outcome on a line of its own ("[ MATRIX ]"), the source of the
// table in docs/reliability.md.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../ops/temp_state_folder.h"
#include "../support/committed_backup.h"
#include "../support/nv_backup_text.h"
#include "app/templates.h"
#include "data/firmware_image.h"
#include "ops/nv_backup_file.h"
#include "ops/nv_backup_record.h"
#include "ops/nv_record_store.h"
#include "platform/framework/resources.h"
#include "platform/framework/test/headless_backend.h"
#include "platform/framework/test/recording_test_backend.h"
#include "sim/in_process_modem.h"
#include "update/loader_dlg.h"
#include "update/resource.h"

namespace {

namespace fs = std::filesystem;
using platform::test::Fault;

constexpr std::uint64_t kSecondUs = 1'000'000;
// Past this much virtual time a run is taken for a hang: the program aborts, so that the row
// fails at once instead of looping for ever in virtual time. Above the longest bound of a row.
constexpr std::uint64_t kHangUs = 1500 * kSecondUs;

constexpr std::uint8_t kDownloaderSwitch = 0x3A;
constexpr std::uint8_t kNvRead = 0x26;
constexpr std::uint8_t kNvWrite = 0x27;
constexpr std::uint8_t kBlockWrite = 0x11;
constexpr std::uint8_t kModeChange = 0x29;
constexpr std::uint8_t kModeReset = 0x02;

// A backup from an earlier update that the run must never lose: the list's items, two of them
// not read.
const std::string kEarlierBackup = BackupWithPlaceholders({0, 7}, "E1");

// The test machine whose clock a hung run cannot push past kHangUs: every time-out the loader
// measures reads the tick count, every pause sleeps, every poll of a port reads it (and an
// empty read moves the clock on).
class BoundedMachine : public framework::test::RecordingTestBackend {
 public:
  using RecordingTestBackend::RecordingTestBackend;
  DWORD TickCount() override {
    Guard();
    return RecordingTestBackend::TickCount();
  }
  void Sleep(DWORD milliseconds) override {
    RecordingTestBackend::Sleep(milliseconds);
    Guard();
  }
  std::unique_ptr<platform::SerialPort> OpenSerial(const std::wstring& name) override {
    auto port = RecordingTestBackend::OpenSerial(name);
    if (!port) return port;
    return std::make_unique<GuardedPort>(*this, std::move(port));
  }

 private:
  class GuardedPort : public platform::SerialPort {
   public:
    GuardedPort(BoundedMachine& machine, std::unique_ptr<platform::SerialPort> port)
        : m_machine(machine), m_port(std::move(port)) {}
    bool SetTimeouts(const COMMTIMEOUTS& timeouts) override {
      return m_port->SetTimeouts(timeouts);
    }
    bool GetState(DCB& dcb) override { return m_port->GetState(dcb); }
    bool SetState(const DCB& dcb) override { return m_port->SetState(dcb); }
    bool Purge(DWORD flags) override { return m_port->Purge(flags); }
    bool Read(BYTE* buffer, DWORD capacity, DWORD& got) override {
      const bool read = m_port->Read(buffer, capacity, got);
      m_machine.Guard();
      return read;
    }
    bool Write(const BYTE* data, DWORD length, DWORD& written) override {
      return m_port->Write(data, length, written);
    }

   private:
    BoundedMachine& m_machine;
    std::unique_ptr<platform::SerialPort> m_port;
  };

  void Guard() {
    if (Clock().NowUs() <= kHangUs) return;
    std::fprintf(stderr, "fault matrix: the run passed %llu s of virtual time: a hang\n",
                 static_cast<unsigned long long>(kHangUs / kSecondUs));
    std::abort();
  }
};

// Where the earlier backup must be once the run has ended.
enum class Backup {
  kUntouched,     // still vkm_bkup.tmp, no dated copy made
  kReplaced,      // vkm_bkup.tmp is a complete new backup; the earlier one a dated copy
  kKeptAsCopy,    // a dated copy holds it (vkm_bkup.tmp itself was damaged by the row)
  kFolderIsFile,  // no folder could exist: the file in its place is untouched
  kSafe,          // either untouched or kept dated, as the run went
};

const char* ToString(Backup b) {
  switch (b) {
    case Backup::kUntouched:
      return "earlier backup untouched";
    case Backup::kReplaced:
      return "new backup, earlier kept dated";
    case Backup::kKeptAsCopy:
      return "earlier kept dated";
    case Backup::kFolderIsFile:
      return "file in the folder's place untouched";
    case Backup::kSafe:
      return "earlier backup untouched or kept dated";
  }
  return "?";
}

class FaultMatrixTest;

struct Row {
  const char* name = "";
  const char* phase = "";  // where the fault strikes
  // Before the dialog starts: the modem's settings, the machine, the state folder.
  std::function<void(FaultMatrixTest&)> before = {};
  // Once discovery is over, just before Download is pressed: hooks on the modem, the power.
  std::function<void(FaultMatrixTest&)> atDownload = {};
  std::wstring status = {};  // the last status text; empty: any clear end (line noise)
  bool downloadEnabled = false;
  Backup backup = Backup::kUntouched;
  std::uint64_t maxVirtualUs = 0;  // the run ends within this
  bool attach = true;              // a modem behind COM1
  // What else must hold for this row, checked once the dialog has ended.
  std::function<void(FaultMatrixTest&)> verify = {};
  bool otherLoaderCommits = false;  // another loader commits a backup of its own during the run
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// Every way a run may end that tells the technician what happened.
const std::set<std::wstring> kClearEnds = {L"Download OK!!!",
                                           L"Error! NO MODEM FOUND",
                                           L"Error! NV Backup",
                                           L"Error! Download",
                                           L"Error! NV Restore",
                                           L"Please, CONNECT AC LINE!!",
                                           L"Could not get power status!"};

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWhole(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class FaultMatrixTest : public ::testing::TestWithParam<Row> {
 public:
  FaultMatrixTest() : machine(window) {
    platform::Install(&machine);
    app::RegisterResources();
    g_bBusy = false;
    WriteWhole(state.BackupPath(), kEarlierBackup);
  }
  ~FaultMatrixTest() override {
    Undo();
    platform::Install(nullptr);
    framework::ClearResources();
  }

  sim::Modem& model() { return modem->Model(); }
  // Something a row changed in the process or the file system, put back once the dialog ends.
  void OnEnd(std::function<void()> undo) { undos.push_back(std::move(undo)); }
  void Undo() {
    for (auto it = undos.rbegin(); it != undos.rend(); ++it) (*it)();
    undos.clear();
  }
  // Calls `hook` at every request the modem hears, DM or downloader, with its bytes.
  void OnRequest(std::function<void(FaultMatrixTest&, const std::vector<std::uint8_t>&)> hook) {
    model().SetObserver([this, hook](const sim::Event& e) {
      if ((e.kind == sim::Event::Kind::kDmRequest || e.kind == sim::Event::Kind::kDlRequest) &&
          !e.bytes.empty())
        hook(*this, e.bytes);
    });
  }

  TempStateFolder state;
  framework::test::ScopedHeadlessBackend window;
  BoundedMachine machine;
  sim::Settings settings;
  std::shared_ptr<sim::InProcessModem> modem;
  std::vector<std::uint8_t> oldFlash;  // the modem's flash before the run
  std::vector<std::function<void()>> undos;
};

// --- Row building blocks ------------------------------------------------------------------

auto WithFaults(std::function<void(sim::Faults&)> set) {
  return [set](FaultMatrixTest& t) { set(t.settings.faults); };
}

// The modem drops off the line at the first request that starts with `command`.
auto VanishAtFirst(std::uint8_t command) {
  return [command](FaultMatrixTest& t) {
    t.OnRequest([command](FaultMatrixTest& t, const std::vector<std::uint8_t>& request) {
      if (request[0] == command) t.model().GetFaults().vanish = sim::VanishPoint::kDm;
    });
  };
}

// The machine's `fault` strikes every call from the first request that starts with `command`.
auto MachineFaultFromFirst(std::uint8_t command, Fault fault, int times) {
  return [=](FaultMatrixTest& t) {
    auto armed = std::make_shared<bool>(false);
    t.OnRequest([=](FaultMatrixTest& t, const std::vector<std::uint8_t>& request) {
      if (request[0] != command || *armed) return;
      *armed = true;
      t.machine.FailNext(fault, times);
    });
  };
}

// Requests the modem carries out before it answers, by leaving the state it answered in: the
// switch to the boot downloader and the reset. A second attempt of one of them cannot be
// answered as the first would have been.
bool ChangesState(const std::vector<std::uint8_t>& request) {
  return request[0] == kDownloaderSwitch ||
         (request[0] == kModeChange && request.size() >= 2 && request[1] == kModeReset);
}

// The first reply to every new request but those that change the modem's state carries a wrong
// FCS; the loader's second attempt, the same request again, is answered well.
void BadFcsOncePerTransaction(FaultMatrixTest& t) {
  auto last = std::make_shared<std::vector<std::uint8_t>>();
  t.OnRequest([last](FaultMatrixTest& t, const std::vector<std::uint8_t>& request) {
    if (request == *last || ChangesState(request)) return;
    *last = request;
    auto& rules = t.model().GetFaults().replyFaults;
    std::erase_if(rules, [](const sim::ReplyFaultRule& r) { return r.times == 0; });
    rules.insert(rules.begin(), sim::ReplyFaultRule{request[0], sim::ReplyFault::kBadFcs, 1});
  });
}

// The reply to the reset that ends the restore carries a wrong FCS.
void BadFcsOnFinalReset(FaultMatrixTest& t) {
  t.OnRequest([](FaultMatrixTest& t, const std::vector<std::uint8_t>& request) {
    if (request[0] == kModeChange && request.size() >= 2 && request[1] == kModeReset)
      t.model().GetFaults().replyFaults = {{kModeChange, sim::ReplyFault::kBadFcs, 1}};
  });
}

// The backup file is damaged by `damage` when the download starts, after the backup was taken
// and before it is read back.
auto DamageBackupAtDownload(std::function<std::string(const std::string&)> damage) {
  return [damage](FaultMatrixTest& t) {
    auto done = std::make_shared<bool>(false);
    t.OnRequest([=](FaultMatrixTest& t, const std::vector<std::uint8_t>& request) {
      if (request[0] != kBlockWrite || *done) return;
      *done = true;
      const std::string path = t.state.BackupPath();
      WriteWhole(path, damage(ReadWhole(path)));
    });
  };
}

// Another modem's complete backup, made by another loader: it differs from this modem's items.
const std::string kOtherModemsBackup = SoundBackup("0B0B");

// Another loader's backup replaces the backup file, as it does, by a complete new file put in
// its place, when this run's download starts.
void OtherModemsBackupAtDownload(FaultMatrixTest& t) {
  auto done = std::make_shared<bool>(false);
  t.OnRequest([done](FaultMatrixTest& t, const std::vector<std::uint8_t>& request) {
    if (request[0] != kBlockWrite || *done) return;
    *done = true;
    ASSERT_GT(CommitBackup(t.state.BackupPath(), kOtherModemsBackup), 0);
  });
}

// The state folder cannot take a new file: read-only for the loader (whose effective user is
// made someone else's when the tests run as root, who could write anyway; the effective user,
// not the file-system user, as that would change for the calling thread alone and the loader
// writes on its handler thread).
void ReadOnlyStateFolder(FaultMatrixTest& t) {
  const fs::path folder = t.state.Folder();
  const fs::path root = folder.parent_path();
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(setresgid(-1, 65534, -1), 0);
    ASSERT_EQ(setresuid(-1, 65534, -1), 0);
  }
  t.OnEnd([folder, asRoot] {
    if (asRoot) {
      EXPECT_EQ(setresuid(-1, 0, -1), 0);
      EXPECT_EQ(setresgid(-1, 0, -1), 0);
    }
    fs::permissions(folder, fs::perms::owner_all);
  });
}

// A regular file where the state folder should be.
void FileInPlaceOfStateFolder(FaultMatrixTest& t) {
  fs::remove_all(t.state.Folder());
  WriteWhole(t.state.Folder(), kEarlierBackup);
}

// The disk fills up while the backup is written (from the first NV read on, once the record
// store has been found usable): files may not grow past 1 KiB, and a write past that fails with
// EFBIG instead of raising SIGXFSZ.
void DiskFullDuringBackup(FaultMatrixTest& t) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  t.OnEnd([saved, oldHandler] {
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
  });
  auto armed = std::make_shared<bool>(false);
  t.OnRequest([armed, saved](FaultMatrixTest&, const std::vector<std::uint8_t>& request) {
    if (request[0] != kNvRead || *armed) return;
    *armed = true;
    rlimit tight = saved;
    tight.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &tight);
  });
}

// No request starting with `command` reached the modem.
auto NothingSent(std::uint8_t command) {
  return [command](FaultMatrixTest& t) {
    for (const auto& request : t.model().GetWireLog()->Requests())
      EXPECT_FALSE(request.form != sim::WireRequest::Form::kAtText && !request.payload.empty() &&
                   request.payload[0] == command)
          << "a request " << std::hex << int{command} << " was sent";
  };
}

// --- Checks -----------------------------------------------------------------------------------

// The regular files of the state folder, by name.
std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool CompleteBackup(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::vector<std::string> lines;
  const bool complete = nvfile::ReadChecked(file, lines);
  std::fclose(file);
  return complete;
}

// Describes where the earlier backup ended up, and fails the row if it is not where it must be.
std::string CheckEarlierBackup(const FaultMatrixTest& t, Backup expected) {
  const std::string path = t.state.BackupPath();
  if (expected == Backup::kFolderIsFile) {
    EXPECT_EQ(ReadWhole(t.state.Folder()), kEarlierBackup);
    return ReadWhole(t.state.Folder()) == kEarlierBackup ? ToString(expected) : "file changed";
  }
  const std::vector<std::string> dated = nvfile::DatedCopies(path);
  std::vector<std::string> files = FolderFiles(t.state.Folder());
  std::erase_if(files, [](const std::string& name) {
    return name.rfind(nvrecord::kStoreName, 0) == 0;  // the record store
  });
  // Nothing half-written is left behind: only the backup and its dated copies.
  EXPECT_EQ(files.size(), dated.size() + (fs::exists(path) ? 1 : 0))
      << ::testing::PrintToString(files);
  bool keptDated = false;
  for (const auto& copy : dated) keptDated = keptDated || ReadWhole(copy) == kEarlierBackup;
  const bool untouched = ReadWhole(path) == kEarlierBackup && dated.empty();
  const bool replaced = keptDated && CompleteBackup(path) && ReadWhole(path) != kEarlierBackup;
  EXPECT_TRUE(untouched || keptDated) << "the earlier backup is lost";
  switch (expected) {
    case Backup::kUntouched:
      EXPECT_TRUE(untouched);
      break;
    case Backup::kReplaced:
      EXPECT_TRUE(replaced);
      EXPECT_EQ(dated.size(), 1u);
      break;
    case Backup::kKeptAsCopy:
      EXPECT_TRUE(keptDated);
      break;
    case Backup::kFolderIsFile:
    case Backup::kSafe:
      break;
  }
  if (untouched) return ToString(Backup::kUntouched);
  if (replaced) return ToString(Backup::kReplaced);
  if (keptDated) return ToString(Backup::kKeptAsCopy);
  return "EARLIER BACKUP LOST";
}

TEST_P(FaultMatrixTest, EndsClearlyAndKeepsTheBackup) {
  const Row& row = GetParam();
  if (row.before) row.before(*this);
  if (row.attach) {
    modem = std::make_shared<sim::InProcessModem>(settings, &machine);
    machine.Attach(1, modem);
    modem->Model().KeepWireLog(true);
    oldFlash = modem->Model().Flash();
  }
  window.Press(IDOK);  // the disclaimer
  window.Tick(1);      // discovery
  // The user presses Download if the window lets them (the headless backend would carry out a
  // press on a disabled button).
  window.Call([&] {
    if (row.atDownload) row.atDownload(*this);
    if (window.Enabled(IDC_DOWNLOAD)) window.Press(IDC_DOWNLOAD);
  });
  int result = 0;
  {
    CLoaderDlg dlg;
    result = dlg.DoModal();
  }
  Undo();
  const std::uint64_t virtualUs = machine.Clock().NowUs();

  // What the user saw.
  std::vector<std::wstring> shown;
  for (const auto& text : window.RefreshedTexts(IDC_STATUS))
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  ASSERT_FALSE(shown.empty());
  const std::wstring status = shown.back();
  const bool ok = status == L"Download OK!!!";
  if (row.status.empty()) {
    EXPECT_EQ(kClearEnds.count(status), 1u) << Narrow(status);
  } else {
    EXPECT_EQ(status, row.status);
  }
  EXPECT_EQ(std::count(shown.begin(), shown.end(), L"Download OK!!!"), ok ? 1 : 0);
  EXPECT_EQ(result, ok ? IDOK : -1);
  EXPECT_EQ(window.Enabled(IDC_DOWNLOAD), row.downloadEnabled);
  EXPECT_FALSE(g_bBusy);
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
  EXPECT_EQ(machine.openPorts, 0);
  EXPECT_LE(virtualUs, row.maxVirtualUs);

  // Never a false success: the image in the flash, the modem's NV items its own again (but for
  // those it would not give up: their placeholders restore nothing).
  std::string modemState = "no modem";
  if (modem) {
    const bool flashIsImage =
        std::equal(kFirmwareImage, kFirmwareImage + kFirmwareSize, model().Flash().begin());
    std::vector<sim::NvKey> differing = model().Nv().Differences(model().OriginalNv());
    std::erase_if(differing, [&](const sim::NvKey& key) {
      return key.instance == 0 && settings.faults.badNvItems.count(key.item) != 0;
    });
    if (ok) {
      EXPECT_TRUE(flashIsImage);
      EXPECT_TRUE(differing.empty()) << differing.size() << " NV items differ";
    }
    const char* flash = flashIsImage                  ? "new image"
                        : model().Flash() == oldFlash ? "old image"
                                                      : "flash neither image";
    modemState = std::string(flash) + ", " +
                 (differing.empty() ? "own NV" : std::to_string(differing.size()) + " NV differ");
  }
  const std::string backup = CheckEarlierBackup(*this, row.backup);
  // A run that made a backup says in its record how it ended: the step it failed at, or done.
  if (fs::is_directory(state.Folder())) {
    const std::vector<nvrecord::Record> records = nvrecord::All(state.BackupPath());
    const std::map<std::wstring, std::string> outcomes = {
        {L"Download OK!!!", "done"},
        {L"Error! Download", "failed at Download"},
        {L"Error! NV Restore", "failed at NV Restore"}};
    const auto expected = outcomes.find(status);
    if (expected == outcomes.end()) {
      EXPECT_TRUE(records.empty()) << "a record without a backup";
    } else {
      // Its own, and another loader's where the row has one take the name meanwhile.
      ASSERT_EQ(records.size(), row.otherLoaderCommits ? 2u : 1u);
      EXPECT_EQ(records[0].outcome, expected->second);
      EXPECT_EQ(records[0].port, 1);
      EXPECT_EQ(records[0].version, "TQZ0.2.9");
      EXPECT_EQ(records[0].program, "vkm310-loader");
      EXPECT_EQ(records[0].process.pid, static_cast<long>(getpid()));
    }
  }
  if (row.verify) row.verify(*this);

  std::printf("[ MATRIX ] | %s | %s | %s | Download %s | %s | %s | %.0f s |\n", row.name, row.phase,
              Narrow(status).c_str(), window.Enabled(IDC_DOWNLOAD) ? "enabled" : "disabled",
              backup.c_str(), modemState.c_str(), static_cast<double>(virtualUs) / kSecondUs);
}

// Bounds of virtual time: discovery of nine ports; a run that stops before the flash; a whole
// update with its three 15 s reset waits and the download (575 s when nothing goes wrong), with
// room for every request to be sent twice.
constexpr std::uint64_t kDiscoveryUs = 30 * kSecondUs;
constexpr std::uint64_t kEarlyStopUs = 120 * kSecondUs;
constexpr std::uint64_t kWholeRunUs = 1200 * kSecondUs;

std::vector<Row> Rows() {
  std::vector<Row> rows = {
      // Discovery.
      {.name = "NoModem",
       .phase = "discovery",
       .status = L"Error! NO MODEM FOUND",
       .maxVirtualUs = kDiscoveryUs,
       .attach = false},
      {.name = "SilentPort",
       .phase = "discovery",
       .before = WithFaults([](sim::Faults& f) { f.silent = true; }),
       .status = L"Error! NO MODEM FOUND",
       .maxVirtualUs = kDiscoveryUs},
      {.name = "VanishAtDiscovery",
       .phase = "discovery",
       .before = WithFaults([](sim::Faults& f) { f.vanish = sim::VanishPoint::kAt; }),
       .status = L"Error! NO MODEM FOUND",
       .maxVirtualUs = kDiscoveryUs},
      {.name = "DripOneBytePerRead",
       .phase = "every reply",
       .before = WithFaults([](sim::Faults& f) { f.dripGapUs = 2000; }),
       .status = L"Error! NO MODEM FOUND",
       .maxVirtualUs = kDiscoveryUs},
      // The machine.
      {.name = "AcPowerOff",
       .phase = "power check",
       .atDownload = [](FaultMatrixTest& t) { t.machine.SetAcLine(AC_LINE_OFFLINE); },
       .status = L"Please, CONNECT AC LINE!!",
       .downloadEnabled = true,
       .maxVirtualUs = kDiscoveryUs},
      {.name = "PowerStatusUnreadable",
       .phase = "power check",
       .atDownload = [](FaultMatrixTest& t) { t.machine.FailNext(Fault::Power); },
       .status = L"Could not get power status!",
       .downloadEnabled = true,
       .maxVirtualUs = kDiscoveryUs},
      {.name = "KeepAwakeThreadNotCreated",
       .phase = "start-up",
       .before = [](FaultMatrixTest& t) { t.machine.FailNext(Fault::Thread); },
       .status = L"Download OK!!!",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      // The NV backup.
      {.name = "WrongSpcReply",
       .phase = "NV backup",
       .before = WithFaults([](sim::Faults& f) { f.wrongSpcReply = true; }),
       .status = L"Error! NV Backup",
       .maxVirtualUs = kEarlyStopUs,
       .verify = NothingSent(kNvRead)},
      {.name = "NvItemsWithBadStatus",
       .phase = "NV backup",
       .before = WithFaults([](sim::Faults& f) {
         f.badNvItems = {0x6B, 0x3F};
       }),
       .status = L"Download OK!!!",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "VanishDuringBackup",
       .phase = "NV backup",
       .atDownload = VanishAtFirst(kNvRead),
       .status = L"Error! NV Backup",
       .maxVirtualUs = kEarlyStopUs},
      {.name = "ReadFailsDuringBackup",
       .phase = "NV backup",
       .atDownload =
           MachineFaultFromFirst(kNvRead, Fault::Read, platform::test::TestBackend::kAlways),
       .status = L"Error! NV Backup",
       .maxVirtualUs = kEarlyStopUs},
      {.name = "StateFolderReadOnly",
       .phase = "NV backup",
       .atDownload = ReadOnlyStateFolder,
       .status = L"Error! NV Backup",
       .maxVirtualUs = kEarlyStopUs},
      {.name = "FileInPlaceOfStateFolder",
       .phase = "NV backup",
       .before = FileInPlaceOfStateFolder,
       .status = L"Error! NV Backup",
       .backup = Backup::kFolderIsFile,
       .maxVirtualUs = kEarlyStopUs},
      {.name = "DiskFullDuringBackup",
       .phase = "NV backup",
       .atDownload = DiskFullDuringBackup,
       .status = L"Error! NV Backup",
       .maxVirtualUs = kEarlyStopUs},
      // A backup that cannot have its record is no backup: no NV item is read, and the flash is
      // not started.
      {.name = "RecordStoreDamaged",
       .phase = "NV backup (its record)",
       .before =
           [](FaultMatrixTest& t) {
             WriteWhole(t.state.Folder() + "/" + nvrecord::kStoreName, std::string(4096, 'x'));
           },
       .status = L"Error! NV Backup",
       .maxVirtualUs = kEarlyStopUs,
       .verify = NothingSent(kNvRead)},
      // Framing, every phase.
      {.name = "BadFcsOncePerTransaction",
       .phase = "every DM and downloader request",
       .atDownload = BadFcsOncePerTransaction,
       .status = L"Download OK!!!",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "BadFcsOnDownloaderSwitch",
       .phase = "download (switch to the downloader)",
       .before = WithFaults([](sim::Faults& f) {
         f.replyFaults = {{kDownloaderSwitch, sim::ReplyFault::kBadFcs, 1}};
       }),
       .status = L"Error! Download",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "BadFcsOnFinalReset",
       .phase = "NV restore (the reset)",
       .atDownload = BadFcsOnFinalReset,
       .status = L"Error! NV Restore",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "BadFcsFirstThreeReplies",
       .phase = "mode change, NV backup",
       .atDownload = [](FaultMatrixTest& t) { t.model().GetFaults().corruptFcsReplies = 3; },
       .status = L"Download OK!!!",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      // The download.
      {.name = "BlockRejectedOnce",
       .phase = "download",
       .before = WithFaults([](sim::Faults& f) {
         f.blockFault = sim::BlockFault::kReject;
         f.faultyBlocks = {0, 100, 1000};
         f.blockFaultAttempts = 1;
       }),
       .status = L"Download OK!!!",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "BlockRejectedAlways",
       .phase = "download",
       .before = WithFaults([](sim::Faults& f) {
         f.blockFault = sim::BlockFault::kReject;
         f.faultyBlocks = {100};
       }),
       .status = L"Error! Download",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "BlockUnansweredAlways",
       .phase = "download",
       .before = WithFaults([](sim::Faults& f) {
         f.blockFault = sim::BlockFault::kSilent;
         f.faultyBlocks = {100};
       }),
       .status = L"Error! Download",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "ClosingRequestUnanswered",
       .phase = "download",
       .before = WithFaults([](sim::Faults& f) { f.closingUnanswered = true; }),
       .status = L"Error! Download",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "VanishAtDownloadStart",
       .phase = "download",
       .before = WithFaults([](sim::Faults& f) { f.vanish = sim::VanishPoint::kDownload; }),
       .status = L"Error! Download",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "VanishDuringDownload",
       .phase = "download",
       .before = WithFaults([](sim::Faults& f) {
         f.vanish = sim::VanishPoint::kAfterBlock;
         f.vanishAfterBlocks = 100;
       }),
       .status = L"Error! Download",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "WriteFailsDuringDownload",
       .phase = "download",
       .atDownload =
           MachineFaultFromFirst(kBlockWrite, Fault::Write, platform::test::TestBackend::kAlways),
       .status = L"Error! Download",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "ShortWriteOnceInDownload",
       .phase = "download",
       .atDownload = MachineFaultFromFirst(kBlockWrite, Fault::ShortWrite, 1),
       .status = L"Download OK!!!",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      // The reset waits and the restore.
      {.name = "BootLongerThanResetWait",
       .phase = "reset waits",
       .before = [](FaultMatrixTest& t) { t.settings.bootUs = 20 * kSecondUs; },
       .status = L"Error! NV Restore",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "VanishDuringRestore",
       .phase = "NV restore",
       .atDownload = VanishAtFirst(kNvWrite),
       .status = L"Error! NV Restore",
       .backup = Backup::kReplaced,
       .maxVirtualUs = kWholeRunUs},
      {.name = "BackupCorruptedBeforeRestore",
       .phase = "NV restore",
       .atDownload = DamageBackupAtDownload([](const std::string& text) {
         std::string damaged = text;
         damaged[damaged.size() / 2] = 'x';
         return damaged;
       }),
       .status = L"Error! NV Restore",
       .backup = Backup::kKeptAsCopy,
       .maxVirtualUs = kWholeRunUs,
       .verify = NothingSent(kNvWrite)},
      {.name = "BackupTruncatedBeforeRestore",
       .phase = "NV restore",
       .atDownload = DamageBackupAtDownload(
           [](const std::string& text) { return text.substr(0, text.size() / 2); }),
       .status = L"Error! NV Restore",
       .backup = Backup::kKeptAsCopy,
       .maxVirtualUs = kWholeRunUs,
       .verify = NothingSent(kNvWrite)},
      // Another loader on the same bench, for another modem, finishes its backup while this
      // one downloads: its items take the backup file's name, and must not reach this modem.
      {.name = "OtherModemsBackupDuringDownload",
       .phase = "another loader",
       .atDownload = OtherModemsBackupAtDownload,
       .status = L"Download OK!!!",
       .backup = Backup::kSafe,
       .maxVirtualUs = kWholeRunUs,
       .verify =
           [](FaultMatrixTest& t) {
             EXPECT_EQ(ReadWhole(t.state.BackupPath()), kOtherModemsBackup);
           },
       .otherLoaderCommits = true},
  };
  // Line noise at a low rate, under several seeds: a success or a clear error, never a false
  // success.
  static const char* const kNoiseNames[] = {"Noise1", "Noise2", "Noise3", "Noise4",
                                            "Noise5", "Noise6", "Noise7", "Noise8"};
  for (std::uint64_t seed = 1; seed <= std::size(kNoiseNames); ++seed) {
    rows.push_back({.name = kNoiseNames[seed - 1],
                    .phase = "every reply",
                    .before =
                        [seed](FaultMatrixTest& t) {
                          t.settings.seed = seed;
                          t.settings.faults.noise = 0.0005;
                        },
                    .backup = Backup::kSafe,
                    .maxVirtualUs = kWholeRunUs});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Matrix, FaultMatrixTest, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
