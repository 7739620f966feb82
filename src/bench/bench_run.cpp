/*
 * Runs the bench on one thread and one poll loop. Each pass rescans the port directory every
 * second and rereads the AC state every five seconds. It then ticks each lane and carries out the
 * actions the lane queues: an AT probe, starting the loader with --json (with --recover for a
 * recovery), keys, or journal records. The children's output is split into lines and decoded into
 * events for their lanes. Stop signals and child ends arrive through a signalfd, and a view may
 * send stop requests on a descriptor of its own. The run ends once stopping with no child left, or
 * under --once when every lane has finished, and then prints a summary.
 */
#include "bench/bench_run.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

#include "bench/at_probe.h"
#include "bench/bench_model.h"
#include "bench/journal.h"
#include "bench/lane.h"
#include "bench/line_splitter.h"
#include "bench/loader_event.h"
#include "bench/loader_process.h"
#include "bench/port_scan.h"
#include "bench/sha256.h"
#include "bench/terminal_table.h"
#include "data/firmware_image.h"
#include "platform/data_files.h"
#include "platform/linux/monotonic_time.h"
#include "platform/linux/power_status.h"
#include "platform/process_identity.h"
#include "update/resource.h"

namespace bench {
namespace {

// The ports are rescanned at most once a second.
constexpr Ms kScanEveryMs = 1000;
constexpr Ms kPowerEveryMs = 5000;
// Caps the poll wait, so lanes are ticked at least every 250 ms even when nothing arrives.
constexpr Ms kLongestSleepMs = 250;

// Whole milliseconds from the monotonic clock; 1'999'999 ns gives 1 ms.
Ms Now() {
  return platform::linux_backend::MonotonicNs() / 1'000'000;
}

bool OnAc() {
  SYSTEM_POWER_STATUS_EX2 status{};
  // A machine whose power cannot be read is taken as on AC, as the loader's own check would
  // refuse it anyway.
  return !platform::linux_backend::ReadPowerStatus(platform::linux_backend::kPowerSupplyRoot,
                                                   status) ||
         status.ACLineStatus == AC_LINE_ONLINE;
}

// SIGCHLD is included so that child ends are read from the signalfd like the stop signals; all
// five must be blocked for that to work.
sigset_t BenchSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&set, s);
  return set;
}

// Only stop signals reach here, since TakeSignals handles SIGCHLD before calling, so every other
// value is SIGQUIT.
const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGQUIT";
  }
}

// One lane with what the bench holds for it.
struct LaneSlot {
  // The line splitter is bounded by kMaxEventLine; a longer line comes back flagged as overlong.
  LaneSlot(int port, const LaneSettings& settings, RecordLookup& records,
           const std::string& carried)
      : lane(port, settings, records, carried), lines(kMaxEventLine) {}
  Lane lane;
  // Stays -1 until SlotOf adds the lane's row to the model.
  int row = -1;
  PortEntry entry;
  AtProbe probe;
  // True from a sent probe until EndProbe closes it.
  bool probing = false;
  std::unique_ptr<LoaderProcess> child;
  LineSplitter lines;
};

class Bench {
 public:
  // The journal is opened on the state file, and every attempt is tagged with the SHA-256 of the
  // carried image, the bench's version and this process's identity. `options` is held by reference
  // and must outlive the bench.
  Bench(const BenchOptions& options, std::FILE* out, const BenchView* view)
      : m_options(options),
        m_out(out),
        m_view(view),
        m_journal(platform::StateFilePath("vkm_bkup.tmp"),
                  AttemptCommon{Sha256Hex(kFirmwareImage, kFirmwareSize),
                                std::string("vkm310-bench ") + kProgramVersion,
                                platform::SelfIdentity()}),
        m_scan(Env("VKM310_COMDIR"), options.ports) {
    m_settings.reflash = options.reflash;
    m_settings.once = options.once;
    if (m_view == nullptr) {
      // Without a view, the bench draws its own table on `out`, told whether `out` is a terminal.
      m_table.emplace(m_model, out, isatty(fileno(out)) != 0);
    } else if (m_view->rowChanged) {
      // With a view, each row change is forwarded to it with the row's current contents.
      m_model.OnRowChanged([this](int row) { m_view->rowChanged(row, m_model.Rows()[row]); });
    }
  }

  int Run() {
    // A record store that cannot be opened ends the run with status 1 before any signal is held or
    // port touched.
    if (!m_journal.Open()) {
      std::fprintf(stderr, "vkm310-bench: the record store cannot be opened\n");
      return 1;
    }
    // The signals are blocked before the signalfd is made, so they are queued on it instead of
    // taking their default action.
    HoldBenchSignals();
    const sigset_t stops = BenchSignals();
    // If this fails, m_signals stays negative; poll ignores a negative descriptor in Wait, and the
    // close below is guarded.
    m_signals = signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC);

    // Listed ports get their slots first, whether or not their device is present yet.
    for (int port : m_scan.Listed()) SlotOf(port);
    Ms now = Now();
    // The first scan runs before the loop and sets m_scanned, which with --once fixes the set of
    // ports.
    Scan(now);
    m_onAc = OnAc();
    m_lastPower = now;
    for (;;) {
      now = Now();
      if (now - m_lastScan >= kScanEveryMs) Scan(now);
      if (now - m_lastPower >= kPowerEveryMs) {
        m_onAc = OnAc();
        m_lastPower = now;
      }
      for (auto& [port, slot] : m_slots) {
        slot->lane.SetPower(m_onAc);
        slot->lane.Tick(now);
        // A probe that reaches its deadline is ended with what it has heard so far.
        if (slot->probing && slot->probe.TimedOut(now)) EndProbe(*slot, now);
        Serve(*slot, now);
      }
      // Checked before drawing and waiting, so the last pass is not followed by a sleep.
      if (Over()) break;
      if (m_table) m_table->Draw(now);
      Wait();
    }
    if (m_table) m_table->Finish(Now());
    if (m_signals >= 0) close(m_signals);
    return Summary();
  }

 private:
  static std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  }

  // One slot per port, made on first sight along with its model row. The unique_ptr keeps each
  // slot's address fixed while the map grows, which the pointers in Wait rely on.
  LaneSlot& SlotOf(int port) {
    auto it = m_slots.find(port);
    if (it != m_slots.end()) return *it->second;
    auto slot = std::make_unique<LaneSlot>(port, m_settings, m_journal, kFirmwareVersion);
    slot->row = m_model.AddRow(slot->lane.Row());
    return *m_slots.emplace(port, std::move(slot)).first->second;
  }

  void Scan(Ms now) {
    m_lastScan = now;
    std::map<int, PortEntry> present;
    for (const PortEntry& e : m_scan.Present()) present[e.port] = e;
    // With --once the bench takes the ports present at its start.
    const bool takesNew = !(m_options.once && m_scanned);
    m_scanned = true;
    for (auto& [port, entry] : present)
      if (takesNew) SlotOf(port);
    // Every slot, present or not, is told whether its port is there now; an absent port keeps the
    // entry from when it was last seen.
    for (auto& [port, slot] : m_slots) {
      const auto it = present.find(port);
      if (it != present.end()) slot->entry = it->second;
      slot->lane.PortSeen(it != present.end(), it != present.end() ? it->second.device : "", now);
    }
  }

  // Carries out what the lane asks, and shows its row.
  void Serve(LaneSlot& s, Ms now) {
    // Repeats because carrying out an action can queue more: a probe that cannot be sent calls
    // ProbeDone at once.
    for (;;) {
      const std::vector<Action> actions = s.lane.TakeActions();
      if (actions.empty()) break;
      for (const Action& a : actions) Do(s, a, now);
    }
    m_model.Update(s.row, s.lane.Row());
  }

  void Do(LaneSlot& s, const Action& a, Ms now) {
    const int port = s.lane.Port();
    switch (a.kind) {
      case Action::kProbe: {
        const AtProbe::Begun begun = s.probe.Begin(s.entry.path, now);
        if (begun == AtProbe::Begun::kSent) {
          s.probing = true;
        } else {
          // Nothing was sent, so the lane is answered at once, with the second argument true only
          // on this path.
          s.lane.ProbeDone(false, true, now);
        }
        break;
      }
      case Action::kStartLoader:
      case Action::kStartRecovery: {
        std::vector<std::string> args;
        if (a.kind == Action::kStartRecovery) args = {"--recover", "--yes"};
        // Both kinds of child get the lane's port and --json, so their output can be decoded into
        // events.
        args.insert(args.end(), {"--port", std::to_string(port), "--json"});
        s.child = std::make_unique<LoaderProcess>();
        // A child that cannot be started is reported to its lane as having ended with status 127
        // and no signal.
        if (!s.child->Start(m_options.loader, args, port, s.entry.path)) {
          s.child.reset();
          s.lane.ChildEnded(127, 0, now);
        }
        break;
      }
      case Action::kKey:
        if (s.child) s.child->Type(a.key);
        break;
      case Action::kEndInput:
        if (s.child) s.child->EndInput();
        break;
      case Action::kStop:
        if (s.child) s.child->Terminate();
        break;
      case Action::kRecordStart:
        // Journal entries use wall-clock time and the lane's row as it stands when the action is
        // carried out.
        m_journal.Start(s.lane.Row(), std::time(nullptr));
        break;
      case Action::kRecordEnd:
        m_journal.End(s.lane.Row(), std::time(nullptr));
        break;
    }
  }

  void EndProbe(LaneSlot& s, Ms now) {
    const bool answered = s.probe.Answered();
    // Closed before the lane hears the result, because the lane may then ask for a loader that
    // opens the same port.
    s.probe.End();  // closed before any child opens the port
    s.probing = false;
    s.lane.ProbeDone(answered, false, now);
  }

  // Reads what the child has written; false once nothing more is there now.
  bool ReadChild(LaneSlot& s, Ms now) {
    char buffer[4096];
    // At most 16 reads of 4 KiB per call, so one chatty child cannot hold the loop; true means
    // more may be waiting.
    for (int reads = 0; reads < 16; ++reads) {
      const long got = s.child->ReadOutput(buffer, sizeof buffer);
      auto onLine = [&](const std::string& line, bool overlong) {
        // An overlong line is passed on as an empty LoaderEvent, not decoded.
        s.lane.ChildLine(overlong ? LoaderEvent{} : DecodeEvent(line), now);
      };
      if (got > 0) {
        s.lines.Feed(buffer, static_cast<std::size_t>(got), onLine);
        continue;
      }
      // Zero is end of output: Finish hands over a last line without a newline. A negative result
      // means nothing is there for now.
      if (got == 0) s.lines.Finish(onLine);
      return false;
    }
    return true;
  }

  void Reap(Ms now) {
    for (auto& [port, slot] : m_slots) {
      int status = 0, signal = 0;
      if (!slot->child || !slot->child->Reap(status, signal)) continue;
      // Whatever it wrote before it ended is read first.
      // (A descriptor that a process of its own still holds open is left.)
      while (slot->child->Output() >= 0 && ReadChild(*slot, now)) {
      }
      // The child is dropped only after its output is drained, then the lane hears the end and is
      // served at once.
      slot->child.reset();
      slot->lane.ChildEnded(status, signal, now);
      Serve(*slot, now);
    }
  }

  void TakeSignals(Ms now) {
    signalfd_siginfo info{};
    // The signalfd is non-blocking, so every queued record is read. Several child ends may come as
    // one SIGCHLD, which is why Reap checks every slot.
    while (read(m_signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo == SIGCHLD) {
        Reap(now);
        continue;
      }
      StopAll(std::string(SignalName(static_cast<int>(info.ssi_signo))) + " received", now);
    }
  }

  // A stop request of the view: taken as SIGTERM would be.
  void TakeStopRequest(Ms now) {
    std::uint64_t count = 0;
    // The requests come as one 8-byte count; any full read is taken as a stop.
    if (read(m_view->stopRequests, &count, sizeof count) == static_cast<ssize_t>(sizeof count))
      StopAll("Stop asked", now);
  }

  // No new child starts; a loader that has not begun its update is cancelled; the running
  // updates and recoveries go on, and the bench ends once they have finished.
  void StopAll(const std::string& why, Ms now) {
    bool busy = false;
    // The note on `out` appears only while some lane is busy, but the view hears the note in
    // either case.
    for (auto& [port, slot] : m_slots) busy = busy || slot->lane.Busy();
    const std::string note = why + (busy ? ": the bench ends once the running updates have finished"
                                         : ": the bench ends");
    if (busy) std::fprintf(m_out, "%s\n", note.c_str());
    if (m_view != nullptr && m_view->stopping) m_view->stopping(note);
    m_stopping = true;
    // Each lane decides for itself what stopping means and is served at once, so any stop action
    // reaches its child now.
    for (auto& [port, slot] : m_slots) {
      slot->lane.Stop(now);
      Serve(*slot, now);
    }
  }

  void Wait() {
    std::vector<pollfd> fds;
    // Parallel to fds: (null, false) is the signalfd, (null, true) the view's stop requests, and
    // otherwise a slot with true for its child's output or false for its probe.
    std::vector<std::pair<LaneSlot*, bool>> owners;  // the slot, and whether it is its child
    fds.push_back(pollfd{m_signals, POLLIN, 0});
    owners.emplace_back(nullptr, false);
    // The view's stop requests: the second entry, with no owner either.
    if (m_view != nullptr && m_view->stopRequests >= 0) {
      fds.push_back(pollfd{m_view->stopRequests, POLLIN, 0});
      owners.emplace_back(nullptr, true);
    }
    const Ms now = Now();
    Ms timeout = kLongestSleepMs;
    for (auto& [port, slot] : m_slots) {
      if (slot->probing) {
        fds.push_back(pollfd{slot->probe.Descriptor(), POLLIN, 0});
        owners.emplace_back(slot.get(), false);
        // The wait is shortened to the nearest probe deadline, and never goes below 0.
        timeout = std::min(timeout, std::max<Ms>(0, slot->probe.Deadline() - now));
      }
      if (slot->child && slot->child->Output() >= 0) {
        fds.push_back(pollfd{slot->child->Output(), POLLIN, 0});
        owners.emplace_back(slot.get(), true);
      }
    }
    // On a timeout or a poll error nothing is read; the next pass ticks the lanes as usual.
    if (poll(fds.data(), fds.size(), static_cast<int>(timeout)) <= 0) return;
    const Ms after = Now();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any returned event, hang-up included, is handled, so a closed child pipe reaches ReadChild
      // and its end of output.
      if (fds[i].revents == 0) continue;
      LaneSlot* s = owners[i].first;
      if (s == nullptr && owners[i].second) {
        TakeStopRequest(after);
      } else if (s == nullptr) {
        TakeSignals(after);
      } else if (owners[i].second) {
        if (s->child) ReadChild(*s, after);
      } else if (s->probing && s->probe.Read(after)) {
        EndProbe(*s, after);
      }
    }
    // Every slot is served, not just the ready ones, since a signal or a stop may have touched
    // them all.
    for (auto& [port, slot] : m_slots) Serve(*slot, after);
  }

  bool Over() const {
    bool anyChild = false, allFinished = true;
    for (const auto& [port, slot] : m_slots) {
      anyChild = anyChild || slot->child != nullptr;
      allFinished = allFinished && slot->lane.Finished();
    }
    // After a stop, the run ends once no child remains, finished or not. Otherwise it ends only
    // under --once, and at once if there are no slots.
    if (m_stopping) return !anyChild;
    return m_options.once && allFinished;
  }

  int Summary() {
    const Ms now = Now();
    // With no slots, the run is never counted as all well.
    bool allWell = !m_slots.empty();
    std::fprintf(m_out, "\nSummary: %s\n", TerminalTable::TotalsText(m_model.Sums()).c_str());
    for (const auto& [port, slot] : m_slots) {
      const LaneRow& row = slot->lane.Row();
      const Verdict v = row.outcome.verdict;
      allWell = allWell && (v == Verdict::kDone || v == Verdict::kUpToDate);
      std::fprintf(m_out, "%s\n", TerminalTable::RowText(row, now).c_str());
    }
    if (m_slots.empty()) std::fprintf(m_out, "no port to serve\n");
    std::fflush(m_out);
    // Without --once the status is always 0; with it, 1 unless every lane ended done or up to
    // date.
    if (!m_options.once) return 0;
    return allWell ? 0 : 1;
  }

  const BenchOptions& m_options;
  std::FILE* m_out;
  const BenchView* m_view;
  LaneSettings m_settings;
  Journal m_journal;
  PortScan m_scan;
  BenchModel m_model;
  std::optional<TerminalTable> m_table;  // without a view
  std::map<int, std::unique_ptr<LaneSlot>> m_slots;
  int m_signals = -1;
  bool m_onAc = true;
  bool m_stopping = false;
  bool m_scanned = false;
  Ms m_lastScan = 0;
  Ms m_lastPower = 0;
};

}  // namespace

// Blocks the bench's signals on the calling thread; threads started afterwards inherit the mask.
void HoldBenchSignals() {
  const sigset_t set = BenchSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The bench's status: 1 when the record store fails, otherwise as Summary decides.
int RunBench(const BenchOptions& options, std::FILE* out, const BenchView* view) {
  Bench bench(options, out, view);
  return bench.Run();
}

}  // namespace bench
