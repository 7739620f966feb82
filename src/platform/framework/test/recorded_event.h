// One entry of the headless backend's record.
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "platform/win_types.h"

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
  Command,         // id: command taken by the framework (press, Escape, close)
  CommandRefused,  // id: command not taken (a handler ran, or the dialog had ended)
  Tick,            // id: timer tick taken
  TickRefused,     // id: timer tick not taken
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
