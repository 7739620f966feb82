// One entry of the headless backend's record.
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "platform/framework/window_backend.h"
#include "platform/win_types.h"

namespace framework {

// For a test's messages.
inline std::ostream& operator<<(std::ostream& out, CommandOutcome outcome) {
  switch (outcome) {
    case CommandOutcome::kTaken:
      return out << "taken";
    case CommandOutcome::kQueued:
      return out << "queued";
    case CommandOutcome::kDisabled:
      return out << "refused: disabled";
    case CommandOutcome::kBusy:
      return out << "refused: busy";
    case CommandOutcome::kEnded:
      return out << "refused: ended";
    case CommandOutcome::kNoTimer:
      return out << "refused: no timer";
  }
  return out << "?";
}

}  // namespace framework

namespace framework::test {

enum class EventKind {
  Shown,           // dialog: the modal loop started (id: 0)
  Refresh,         // texts, enabled: every addressed control at a refresh
  Enable,          // id: control, value: 1 enabled / 0 disabled
  ProgressRange,   // id: control, value: lower, upper: upper
  ProgressPos,     // id: control, value: position
  TimerStarted,    // id: timer, value: period in ms
  TimerKilled,     // id: timer
  Icon,            // icon: handle, value: 1 big / 0 small
  Centred,         // the dialog was centred
  Ended,           // id: the dialog's result
  Command,         // id: command taken by the framework (press, Escape, close), also a queued
                   // one delivered once the handler returned
  CommandQueued,   // id: command given while a handler ran, to be delivered once it returns
  CommandRefused,  // id: command refused, or a queued one dropped (value: the CommandOutcome)
  Tick,            // id: timer tick taken
  TickRefused,     // id: timer tick not taken (value: the CommandOutcome)
  Beep,            // id: the sound (MB_OK, MB_ICONEXCLAMATION, ...)
  UpdateStarted,   // the machine: an update started (value: the tick count then)
  UpdateEnded,     // the machine: the update ended (value: the tick count then)
};

inline const char* ToString(EventKind kind) {
  switch (kind) {
    case EventKind::Shown:
      return "Shown";
    case EventKind::Refresh:
      return "Refresh";
    case EventKind::Enable:
      return "Enable";
    case EventKind::ProgressRange:
      return "ProgressRange";
    case EventKind::ProgressPos:
      return "ProgressPos";
    case EventKind::TimerStarted:
      return "TimerStarted";
    case EventKind::TimerKilled:
      return "TimerKilled";
    case EventKind::Icon:
      return "Icon";
    case EventKind::Centred:
      return "Centred";
    case EventKind::Ended:
      return "Ended";
    case EventKind::Command:
      return "Command";
    case EventKind::CommandQueued:
      return "CommandQueued";
    case EventKind::CommandRefused:
      return "CommandRefused";
    case EventKind::Tick:
      return "Tick";
    case EventKind::TickRefused:
      return "TickRefused";
    case EventKind::Beep:
      return "Beep";
    case EventKind::UpdateStarted:
      return "UpdateStarted";
    case EventKind::UpdateEnded:
      return "UpdateEnded";
  }
  return "?";
}

inline std::ostream& operator<<(std::ostream& out, EventKind kind) {
  return out << ToString(kind);
}

struct Event {
  EventKind kind = EventKind::Shown;
  UINT dialog = 0;  // template id of the dialog concerned (0 for a beep outside any dialog)
  int id = 0;
  int value = 0;
  int upper = 0;
  HICON icon = nullptr;
  std::map<int, std::wstring> texts;  // Refresh: control id -> text (controls with an id)
  std::map<int, bool> enabled;        // Refresh: control id -> enabled
};

}  // namespace framework::test
