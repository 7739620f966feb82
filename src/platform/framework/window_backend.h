// The one seam below the dialog framework: what a window backend (the Qt window, the terminal,
// the headless test recorder) implements, and what the framework offers it back. The framework
// (CDialog, CWnd, data exchange, timers, message maps) never names a backend.
//
// The framework keeps each dialog's state and rules (DialogModel): the controls' texts, enabled
// states and progress, its timers, whether a handler runs, and what becomes of a command. A
// backend only draws what the framework tells it (DialogView) and forwards the user's input and
// the passing of time to the model.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/framework/dialog_template.h"
#include "platform/win_types.h"

namespace framework {

using TimerClock = std::chrono::steady_clock;

// What a control shows now.
struct ControlState {
  std::wstring text;
  bool enabled = true;
  int position = 0;  // progress bars
  int lower = 0;
  int upper = 100;
};

// What became of a command (a button, Escape, the close button) or a timer tick.
enum class CommandOutcome {
  kTaken,     // done now: its handler started, or the dialog's OK or Cancel ran
  kQueued,    // a handler runs: delivered once it has returned, if the button is enabled then
  kDisabled,  // refused: the button is disabled
  kBusy,      // refused: a handler runs (OK, Cancel, Escape, the close button and ticks wait
              // for nothing: no click may leave a modem half-flashed)
  kEnded,     // refused: the dialog has ended
  kNoTimer,   // refused: a tick of a timer that is not running
};

// One dialog as the framework keeps it. Every call on the user-interface thread.
class DialogModel {
 public:
  virtual const DialogTemplate& Template() const = 0;
  // Each control of the template, in template order.
  virtual const std::vector<ControlState>& Controls() const = 0;
  virtual HICON Icon(bool big) const = 0;  // see IconFromHandle
  // The running timers: id -> period in ms.
  virtual const std::map<UINT_PTR, UINT>& Timers() const = 0;
  // When the next timer is due; none when no timer runs or the dialog has ended.
  virtual std::optional<TimerClock::time_point> NextTimer() const = 0;
  virtual bool Ended() const = 0;
  virtual int Result() const = 0;  // -1 until it has ended
  // A handler runs (of this dialog or another): from its start until its end has been taken
  // on the user-interface thread, just before WindowBackend::HandlerFinished.
  virtual bool Busy() const = 0;

  // A button (its id), Escape (IDCANCEL) or the close button (CloseCommand of the template).
  virtual CommandOutcome Command(int id) = 0;
  // Timer `timerId` fires now: taken, or refused (a handler runs: the timer fires again a
  // period later).
  virtual CommandOutcome Tick(UINT_PTR timerId) = 0;
  // Fires every timer due at `now`.
  virtual void FireTimers(TimerClock::time_point now) = 0;
  // The modal loop cannot go on (a scripted user ran out of actions, the program ends): ends
  // the dialog with `result` as EndDialog would.
  virtual void Abandon(int result) = 0;

 protected:
  ~DialogModel() = default;
};

// One dialog as a backend shows it: what to draw. Every call arrives on the user-interface
// thread, after the model has changed.
class DialogView {
 public:
  virtual ~DialogView() = default;

  // Shows the dialog and runs its modal loop until End. Not called when the dialog was ended
  // during its initialisation.
  virtual void RunModal() = 0;
  // Ends the modal loop (or marks it ended before it starts) with `result`.
  virtual void End(int result) = 0;

  // Control `id` (never IDC_STATIC) changed.
  virtual void SetText(int id, const std::wstring& text) = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual void SetProgressRange(int id, int lower, int upper) = 0;
  virtual void SetProgressPos(int id, int position) = 0;
  // A refresh (UpdateData towards the controls) has just set every bound control's text.
  virtual void Refreshed() {}
  // A command queued while a handler ran has been delivered: taken, or dropped (kDisabled,
  // kEnded).
  virtual void QueuedCommandDone(int /*id*/, CommandOutcome /*outcome*/) {}

  // The dialog window itself. The model's timers changed: NextTimer may be another time.
  virtual void TimerStarted(UINT_PTR /*timerId*/, UINT /*periodMs*/) {}
  virtual void TimerKilled(UINT_PTR /*timerId*/) {}
  virtual void SetIcon(HICON icon, bool big) = 0;  // icon: see IconFromHandle
  virtual void Center() = 0;
};

// A fact that a program reading the front-end wants beside what the dialog shows (the modem
// found, with its version and serial number): a kind and named values. Only a front-end for
// programs shows it; the dialog's own texts never change for it.
struct Announcement {
  using Value = std::variant<std::monostate, std::string, long long, bool>;  // monostate: null
  std::string kind;
  std::vector<std::pair<std::string, Value>> fields;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // Builds the view of `dialog`, not yet shown; null when it cannot be shown. The model
  // outlives the view.
  virtual std::unique_ptr<DialogView> CreateView(DialogModel& dialog) = 0;
  // From any thread: has `call` run on the user-interface thread soon; never waits for it.
  virtual void PostToUiThread(std::function<void()> call) = 0;
  // On the user-interface thread: a beep of the program (MB_OK, MB_ICONEXCLAMATION, ...).
  virtual void Beep(UINT type) = 0;
  // On the user-interface thread: a handler has returned and none runs now; the commands
  // queued meanwhile have been delivered.
  virtual void HandlerFinished() {}
  // On the user-interface thread: an announcement (see Announce); most front-ends show none.
  virtual void Announce(const Announcement& /*announcement*/) {}
};

// The installed window backend (null: none; DoModal then returns -1). Install on the
// user-interface thread, before any dialog runs.
void InstallWindowBackend(WindowBackend* backend);
WindowBackend* CurrentWindowBackend();

// Installs a window backend for its lifetime and puts the previous one back afterwards.
class ScopedWindowBackend {
 public:
  explicit ScopedWindowBackend(WindowBackend& backend);
  ~ScopedWindowBackend();
  ScopedWindowBackend(const ScopedWindowBackend&) = delete;
  ScopedWindowBackend& operator=(const ScopedWindowBackend&) = delete;

 private:
  WindowBackend* m_previous;
};

// MessageBeep's sound in the window, from any thread: carried to the user-interface thread (in
// order with a handler's other window operations) and given to the installed window backend.
// The machine's beep sink in the program; nothing when no window backend is installed.
void BeepOnWindow(UINT type);

// From any thread: `announcement` goes to the installed window backend on the user-interface
// thread, in order with a handler's other window operations; nothing when none is installed.
void Announce(const Announcement& announcement);

}  // namespace framework
