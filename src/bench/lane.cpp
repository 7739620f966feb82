/*
 * Drives one port's modems through a state machine that the bench feeds with port scans, power,
 * probe results, child output, child exits, ticks and a stop, then drains with TakeActions. An
 * idle lane probes; an answer starts the loader, whose found event lets Decide choose an update,
 * up to date, not restored or a recovery, while the first silence on a port starts the recovery.
 * End sets the verdict and asks for the record's end; ChildEnded then moves the lane to wait for
 * the unplug. The flags m_idleNext, m_recoverNext and m_sameUnit are set while the loader still
 * runs and acted on only once it has ended.
 */
#include "bench/lane.h"

namespace bench {
namespace {

constexpr char kNoAcText[] = "no AC power: waiting";

// Exact status lines the loader prints when it will not update for lack of power.
bool AcRefusal(const std::string& status) {
  return status == "Please, CONNECT AC LINE!!" || status == "Could not get power status!";
}

Outcome FailedWith(const std::string& text) {
  return Outcome{Verdict::kFailed, text};
}

}  // namespace

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::kIdle:
      return "idle";
    case Phase::kFound:
      return "found";
    case Phase::kUpdating:
      return "updating";
    case Phase::kRecovering:
      return "recovering";
    case Phase::kUpToDate:
      return "up to date";
    case Phase::kDone:
      return "done";
    case Phase::kFailed:
      return "failed";
    case Phase::kWaitUnplug:
      return "waiting for the unplug";
  }
  // Only for a value outside the enum.
  return "?";
}

Lane::Lane(int port, LaneSettings settings, RecordLookup& records, std::string carried)
    : m_settings(settings), m_records(records), m_carried(std::move(carried)) {
  m_row.port = port;
  m_row.step = "no port";
}

void Lane::PortSeen(bool present, const std::string& device, Ms now) {
  if (present) {
    m_row.device = device;
    // Only the port's appearance resets the recovery's probe and makes a probe due at once; later
    // reports just refresh the device.
    if (m_row.present) return;
    m_row.present = true;
    m_recoveryTried = false;  // a port that appears gets the recovery's probe once
    if (m_row.phase == Phase::kIdle) {
      m_row.step = "probing";
      m_nextProbe = now;
    }
    return;
  }
  if (!m_row.present) return;
  m_row.present = false;
  // A modem plugged in after this counts as a new unit even with the same serial.
  m_doneSerial.clear();
  if (m_row.phase == Phase::kWaitUnplug) {
    ToIdle();
  } else if (m_row.phase == Phase::kIdle) {
    m_row.step = "no port";
  }
  (void)now;
  // A child that runs learns of it on its own, and fails.
}

void Lane::Tick(Ms now) {
  const bool takesMore = !m_stopping && !(m_settings.once && m_attemptTaken);
  // The first Tick decides this, so the driver must report the port scan before it, or a present
  // modem is counted as absent.
  if (m_settings.once && !m_attemptTaken && !m_row.present && m_row.phase == Phase::kIdle) {
    // Nothing on this port to take once.
    m_attemptTaken = true;
    m_row.outcome = FailedWith(kNoModemText);
    m_row.phase = Phase::kWaitUnplug;
    m_row.step = "no port";
    return;
  }
  // m_probing keeps at most one probe outstanding per lane.
  const bool probeDue = m_row.present && !m_probing && now >= m_nextProbe;
  if (probeDue && m_row.phase == Phase::kIdle && takesMore) {
    m_probing = true;
    Ask(Action::kProbe);
  }
  // After a success the unplug shows as silence; after a failure only a port that disappears
  // counts (a modem left in its DM mode is silent too).
  const bool endedWell =
      m_row.outcome.verdict == Verdict::kDone || m_row.outcome.verdict == Verdict::kUpToDate;
  // Not with `once`, so a finished lane stays in kWaitUnplug and Finished stays true.
  if (probeDue && m_row.phase == Phase::kWaitUnplug && endedWell && !m_settings.once) {
    m_probing = true;
    Ask(Action::kProbe);
  }
  // For example, a loader started at 10000 with the default limit fails at the first Tick at or
  // after 70000; End then ends its input.
  if (m_child == Child::kLoader && m_row.phase == Phase::kFound && !m_inputEnded &&
      now - m_childStarted >= m_settings.discoveryLimit) {
    m_row.step = "the loader found no modem in time";
    End(FailedWith("failed: discovery did not end"), now);
  }
  const bool writing =
      (m_child == Child::kLoader && m_row.phase == Phase::kUpdating) || m_child == Child::kRecovery;
  // A child still running killGrace after its input ended is sent kStop once; with the default
  // 5000, input ended at 70000 gives kStop at 75000. A child writing a modem is never stopped.
  if (m_child != Child::kNone && m_inputEnded && !writing && !m_stopAsked &&
      now - m_inputEndedAt >= m_settings.killGrace) {
    m_stopAsked = true;
    Ask(Action::kStop);
  }
}

void Lane::ProbeDone(bool answered, bool held, Ms now) {
  m_probing = false;
  // Scheduled whatever the result, so a held or silent port is asked again one probePeriod later.
  m_nextProbe = now + m_settings.probePeriod;
  if (m_row.phase == Phase::kWaitUnplug) {
    // Only reached after a success, since Tick probes a waiting lane only then.
    if (!answered && !held) {
      // Unplugged from an adapter that stays: the port did not appear, so no recovery probe.
      ToIdle();
      m_recoveryTried = true;
      m_row.step = "probing";
    }
    return;
  }
  // A stopping lane starts no child.
  if (m_row.phase != Phase::kIdle || m_stopping) return;
  if (held) {
    m_row.step = "held by another program";
    return;
  }
  if (!m_onAc) {
    m_row.step = kNoAcText;
    return;
  }
  if (answered) {
    StartLoader(now);
  } else if (!m_recoveryTried) {
    m_recoveryTried = true;
    StartRecovery(now);
    // Recorded as it starts, as an update is once its modem is found: a bench that dies
    // during the recovery leaves the attempt running (ended while running once it is gone),
    // and its start is when it started, not when it ended.
    m_recordStarted = true;
    Ask(Action::kRecordStart);
  } else {
    m_row.step = "silent";
  }
}

void Lane::StartLoader(Ms now) {
  m_child = Child::kLoader;
  m_childStarted = now;
  m_inputEnded = m_stopAsked = m_recordStarted = m_garbled = false;
  m_recoverNext = m_idleNext = m_sameUnit = false;
  m_attemptTaken = true;
  m_row.phase = Phase::kFound;
  m_row.serial.clear();
  m_row.versionBefore.clear();
  m_row.versionAfter.clear();
  m_row.step = "the loader starts";
  m_row.progress = -1;
  m_row.started = now;
  m_row.ended = 0;
  m_row.outcome = Outcome{};
  Ask(Action::kStartLoader);
}

void Lane::StartRecovery(Ms now) {
  m_child = Child::kRecovery;
  m_childStarted = now;
  m_inputEnded = m_stopAsked = m_garbled = false;
  m_attemptTaken = true;
  m_modeFound.clear();
  m_row.phase = Phase::kRecovering;
  m_row.step = "the recovery's probe";
  m_row.progress = -1;
  // A recovery that follows the loader's Decide keeps its attempt's start: with started 5000 and
  // ended 0, started stays 5000.
  if (m_row.started == 0 || m_row.ended != 0) m_row.started = now;
  m_row.ended = 0;
  m_row.outcome = Outcome{};
  Ask(Action::kStartRecovery);
}

void Lane::EndInput(Ms now) {
  // At most once per child; the time feeds Tick's kill grace.
  if (m_inputEnded || m_child == Child::kNone) return;
  m_inputEnded = true;
  m_inputEndedAt = now;
  Ask(Action::kEndInput);
}

void Lane::ChildLine(const LoaderEvent& e, Ms now) {
  if (m_child == Child::kNone) return;
  if (e.kind == EventKind::kGarbage) {
    m_garbled = true;
    m_row.step = "garbled output from the loader";
    // Nothing written yet: cancel it. An update that runs is left to end.
    if (m_child == Child::kLoader && m_row.phase == Phase::kFound) EndInput(now);
    return;
  }
  switch (e.kind) {
    case EventKind::kDialog:
      // The loader's disclaimer is answered with 'a', which keeps it going.
      if (m_child == Child::kLoader && e.dialog == "disclaimer") Ask(Action::kKey, 'a');
      break;
    case EventKind::kStatus: {
      m_row.step = e.text;
      if (m_child != Child::kLoader) break;
      // Decide has already asked for the record's start, so ChildEnded closes it as not started.
      if (AcRefusal(e.text) && m_row.phase == Phase::kUpdating) {
        // The loader refused to start the update: nothing was written. No attempt after all.
        m_idleNext = true;
        EndInput(now);
        break;
      }
      const Outcome failure = FailureInStatus(e.text);
      if (failure.verdict != Verdict::kNone &&
          (m_row.phase == Phase::kFound || m_row.phase == Phase::kUpdating)) {
        End(failure, now);
      }
      break;
    }
    case EventKind::kProgress:
      m_row.progress = e.percent;
      break;
    case EventKind::kFound:
      if (m_child == Child::kLoader && m_row.phase == Phase::kFound) {
        Decide(e, now);
      } else if (m_child == Child::kRecovery) {
        m_modeFound = e.mode;
        if (!e.serial.empty()) m_row.serial = e.serial;
        if (!e.mode.empty())
          m_row.step = e.mode == "downloader" ? "recovering: the modem is in its boot downloader"
                                              : "recovering: the modem is in mode " + e.mode;
      }
      break;
    case EventKind::kResult:
      // After garbage the result is ignored, and ChildEnded fails the attempt as garbled.
      if (m_garbled) break;  // its word is no longer taken
      if (m_child == Child::kRecovery && m_row.phase == Phase::kRecovering) {
        End(RecoveryOutcome(e, m_modeFound), now);
      } else if (m_child == Child::kLoader &&
                 (m_row.phase == Phase::kUpdating || m_row.phase == Phase::kFound)) {
        if (!m_idleNext) End(UpdateOutcome(e), now);
      }
      break;
    default:
      break;
  }
}

void Lane::Decide(const LoaderEvent& found, Ms now) {
  m_row.serial = found.serial;
  m_row.versionBefore = found.version;
  // Same serial as the last success here and already current: the row of that success comes back
  // in ChildEnded, and no record is written.
  if (!found.serial.empty() && found.serial == m_doneSerial && found.current) {
    // The modem updated here, back after its final reset: no new unit.
    m_sameUnit = true;
    Ask(Action::kKey, 'c');
    EndInput(now);
    return;
  }
  const std::optional<nvrecord::Record> last = m_records.Newest(found.serial, m_row.port);
  // The version alone proves nothing: a flash cut short may report the carried version.
  const bool downloadCutShort = last && nvrecord::NeedsRepair(*last) &&
                                (last->outcome == std::string(nvrecord::kFailedAt) + "Download" ||
                                 last->outcome == nvrecord::kRunning);
  const bool itemsMissing = last && nvrecord::NeedsRepair(*last) && !downloadCutShort;
  const bool upToDate = found.current && !m_settings.reflash;
  const bool writes = downloadCutShort || (!itemsMissing && !upToDate);
  // StartLoader cleared m_recordStarted, so cancelling here writes no record.
  if (writes && (!m_onAc || m_stopping)) {
    m_row.step = m_stopping ? "the bench stops: not started" : kNoAcText;
    m_idleNext = true;
    Ask(Action::kKey, 'c');
    EndInput(now);
    return;
  }
  // Asked before the branch below, so every outcome of this attempt has a start to end.
  m_recordStarted = true;
  Ask(Action::kRecordStart);
  if (downloadCutShort) {
    // The loader is cancelled first; ChildEnded starts the recovery once it has exited, keeping
    // the same record.
    m_recoverNext = true;
    m_row.phase = Phase::kRecovering;
    m_row.step = "an update cut short: the recovery follows";
    Ask(Action::kKey, 'c');
    EndInput(now);
  } else if (itemsMissing) {
    Ask(Action::kKey, 'c');
    End(FailedWith(kNotRestoredText), now);
  } else if (upToDate) {
    Ask(Action::kKey, 'c');
    m_row.versionAfter = found.version;
    End(Outcome{Verdict::kUpToDate, kUpToDateText}, now);
  } else {
    m_row.phase = Phase::kUpdating;
    m_row.step = "the update starts";
    Ask(Action::kKey, 'd');
  }
}

void Lane::End(const Outcome& outcome, Ms now) {
  m_row.outcome = outcome;
  m_row.ended = now;
  switch (outcome.verdict) {
    case Verdict::kDone:
      m_row.phase = Phase::kDone;
      // A done modem is taken to run the carried version; the serial lets Decide recognise it when
      // it comes back.
      m_row.versionAfter = m_carried;
      m_doneSerial = m_row.serial;
      break;
    case Verdict::kUpToDate:
      m_row.phase = Phase::kUpToDate;
      m_doneSerial = m_row.serial;
      break;
    default:
      m_row.phase = Phase::kFailed;
      break;
  }
  // Every verdict asks for the record's end; Journal::End inserts the attempt first when it had no
  // start.
  Ask(Action::kRecordEnd);
  // A loader that has failed or was cancelled waits for its user: its input's end closes it.
  // After a success it ends by itself.
  if (m_child == Child::kLoader && outcome.verdict != Verdict::kDone) EndInput(now);
}

void Lane::ChildEnded(int status, int signal, Ms now) {
  if (m_child == Child::kNone) return;
  m_child = Child::kNone;
  m_nextProbe = now + m_settings.probePeriod;
  // Checked in this order: the same unit, then cancelled, then the recovery's road, then a plain
  // end.
  if (m_sameUnit) {
    m_sameUnit = false;
    m_row = m_doneRow;
    m_row.present = true;
    return;
  }
  if (m_idleNext) {
    m_idleNext = false;
    // Only when Decide had started the record and no verdict came, as after the power refusal.
    if (m_recordStarted && m_row.outcome.verdict == Verdict::kNone) {
      // The loader refused to start the update (no AC power): nothing was written.
      m_row.outcome = Outcome{Verdict::kNone, "not started: " + m_row.step};
      m_row.ended = now;
      Ask(Action::kRecordEnd);
    }
    const std::string why = m_row.step;
    ToIdle();
    m_row.step = why;
    return;
  }
  if (m_recoverNext) {
    m_recoverNext = false;
    // A stop while the loader was being cancelled gives a failure, and the lane falls through to
    // wait for the unplug.
    if (m_stopping) {
      End(FailedWith("failed: the bench stopped before the recovery"), now);
    } else {
      StartRecovery(now);
      return;
    }
  }
  // A child that exits without a verdict fails as garbled or by its exit status or signal.
  if (m_row.outcome.verdict == Verdict::kNone) {
    End(m_garbled ? FailedWith("failed: garbled output from the loader")
                  : DiedOutcome(status, signal),
        now);
  }
  m_row.phase = Phase::kWaitUnplug;
  m_row.progress = -1;
  m_row.step = m_row.outcome.verdict == Verdict::kFailed ? "unplug the port's adapter to go on"
                                                         : "unplug the modem";
  // Kept for a returning unit only after a success.
  if (m_row.outcome.verdict != Verdict::kFailed) m_doneRow = m_row;
}

void Lane::Stop(Ms now) {
  m_stopping = true;
  // Updates and recoveries run on; other lanes just stop starting children.
  if (m_child == Child::kLoader && m_row.phase == Phase::kFound) {
    m_row.step = "the bench stops";
    m_idleNext = true;
    EndInput(now);
  }
}

void Lane::ToIdle() {
  // Only port, device and presence survive; outcome, serial and times go.
  const LaneRow kept = m_row;
  m_row = LaneRow{};
  m_row.port = kept.port;
  m_row.device = kept.device;
  m_row.present = kept.present;
  m_row.step = kept.present ? "probing" : "no port";
}

std::vector<Action> Lane::TakeActions() {
  std::vector<Action> taken;
  // The swap empties the queue while keeping the actions in the order asked.
  taken.swap(m_actions);
  return taken;
}

bool Lane::Busy() const {
  // A lane in kRecovering whose loader has not yet exited is not busy, so a stop does not wait for
  // it.
  return (m_child == Child::kLoader && m_row.phase == Phase::kUpdating) ||
         m_child == Child::kRecovery;
}

bool Lane::Finished() const {
  return m_settings.once && m_attemptTaken && m_child == Child::kNone &&
         m_row.phase == Phase::kWaitUnplug;
}

}  // namespace bench
