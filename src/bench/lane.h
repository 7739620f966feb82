// One lane of the bench: the life of the modems on one port, as a state machine driven by
// events and a clock it is handed (milliseconds of any monotonic count; tests use virtual
// time). It does no input or output of its own: it asks its driver for actions (probe, start
// the loader or the recovery, type a key, end the child's input, write the record) and shows
// its row. A lane's fault never reaches another lane: each has its own state and its own child.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/loader_event.h"
#include "bench/outcome.h"
#include "ops/nv_backup_record.h"

namespace bench {

using Ms = std::int64_t;

enum class Phase {
  kIdle,        // no child: probing the port now and then
  kFound,       // the loader runs: discovery, until its found event decides
  kUpdating,    // the loader runs the update
  kRecovering,  // the recovery runs (or waits for the loader to end first)
  kUpToDate,    // ended: the modem runs the carried version; the loader still ends
  kDone,        // ended: updated or recovered; the child still ends
  kFailed,      // ended: failed; the child still ends
  kWaitUnplug,  // the child has ended: waiting for the modem to be unplugged
};
const char* PhaseName(Phase phase);

// The serial's (or port's) newest backup record, as the record store tells it.
class RecordLookup {
 public:
  virtual ~RecordLookup() = default;
  // The newest record of the loader's updates of the modem with `serial`; with `serial`
  // empty, the newest of `port` whose serial is unknown.
  virtual std::optional<nvrecord::Record> Newest(const std::string& serial, int port) = 0;
};

struct LaneSettings {
  bool reflash = false;  // update a modem that already runs the carried version
  bool once = false;     // one modem per port, then the lane is finished
  Ms probePeriod = 3000;
  // The loader's discovery: from its start to its found event. Longer, and its input is ended
  // (a cancel); still running kKillGrace later, it is stopped.
  Ms discoveryLimit = 60000;
  Ms killGrace = 5000;
};

// What a lane asks of its driver.
struct Action {
  enum Kind {
    kProbe,          // send the AT probe on the port and report with ProbeDone
    kStartLoader,    // vkm310-loader --port N --json
    kStartRecovery,  // vkm310-loader --recover --port N --json --yes
    kKey,            // type `key` and a newline into the child's input
    kEndInput,       // close the child's input (the loader takes it as Cancel)
    kStop,           // SIGTERM to the child, which has not answered its end of input
    kRecordStart,    // insert the attempt's record (the row holds what is known)
    kRecordEnd,      // write the attempt's end
  };
  Kind kind;
  char key = 0;
};

// What the table shows of a lane.
struct LaneRow {
  int port = 0;
  std::string device;
  bool present = false;
  Phase phase = Phase::kIdle;
  std::string serial;
  std::string versionBefore;
  std::string versionAfter;
  std::string step;   // the child's status line, or what the lane waits for
  int progress = -1;  // percent; -1: none
  Ms started = 0;     // when the attempt started (0: none yet)
  Ms ended = 0;
  Outcome outcome;
  bool operator==(const LaneRow&) const = default;
};

class Lane {
 public:
  Lane(int port, LaneSettings settings, RecordLookup& records, std::string carried);

  // The port's device appeared (or is still there) or is gone.
  void PortSeen(bool present, const std::string& device, Ms now);
  // AC power now (true: on AC). Without it no new update or recovery starts.
  void SetPower(bool onAc) { m_onAc = onAc; }
  // The probe asked for has ended: answered (two bytes or more), silent, or the port could
  // not be opened (`held`: another program has it).
  void ProbeDone(bool answered, bool held, Ms now);
  // A line of the child's output.
  void ChildLine(const LoaderEvent& event, Ms now);
  // The child has ended: its exit status, or the signal that killed it.
  void ChildEnded(int status, int signal, Ms now);
  // Time passes: probes fall due, the discovery's limit runs out.
  void Tick(Ms now);
  // The bench is stopping: no new child is started; a loader that has not begun its update is
  // cancelled.
  void Stop(Ms now);

  // The actions asked since the last call, in order.
  std::vector<Action> TakeActions();
  const LaneRow& Row() const { return m_row; }
  bool ChildRunning() const { return m_child != Child::kNone; }
  // Writing a modem: a running update or recovery (signals wait for these).
  bool Busy() const;
  // With `once`: the lane's one attempt is over (or there was nothing to take), and no child runs.
  bool Finished() const;
  int Port() const { return m_row.port; }

 private:
  enum class Child { kNone, kLoader, kRecovery };

  void Ask(Action::Kind kind, char key = 0) { m_actions.push_back(Action{kind, key}); }
  void StartLoader(Ms now);
  void StartRecovery(Ms now);
  void Decide(const LoaderEvent& found, Ms now);
  void End(const Outcome& outcome, Ms now);
  void EndInput(Ms now);
  void ToIdle();

  LaneSettings m_settings;
  RecordLookup& m_records;
  std::string m_carried;
  LaneRow m_row;
  std::vector<Action> m_actions;
  bool m_onAc = true;
  bool m_stopping = false;
  bool m_probing = false;
  Ms m_nextProbe = 0;
  bool m_recoveryTried = false;  // the recovery's probe, once per port appearance
  Child m_child = Child::kNone;
  Ms m_childStarted = 0;
  bool m_inputEnded = false;
  Ms m_inputEndedAt = 0;
  bool m_stopAsked = false;
  bool m_recordStarted = false;
  bool m_garbled = false;
  bool m_recoverNext = false;   // once the loader has ended, the recovery's road
  bool m_idleNext = false;      // once the loader has ended, idle again: nothing was taken
  bool m_sameUnit = false;      // once the loader has ended, the row of the last success again
  LaneRow m_doneRow;            // the row of the last success here, waiting for the unplug
  std::string m_modeFound;      // what the recovery's probe found
  std::string m_doneSerial;     // the serial last updated here: found again, it is no new unit
  bool m_attemptTaken = false;  // with `once`: this lane has had its attempt
};

}  // namespace bench
