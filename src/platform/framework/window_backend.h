// The one seam below the dialog framework: what a window backend (the Qt window, the terminal,
// the headless test recorder) implements, and what the framework offers it back. The framework
// (CDialog, CWnd, data exchange, timers, message maps) never names a backend.
//
// The framework keeps each dialog's state and rules (DialogModel): the controls' texts, enabled
// states and progress, its timers, whether a handler runs, and what becomes of a command. It
// also runs the modal loop (modal_loop.h): the calls posted to the user-interface thread, the
// next timer's deadline, the dialogs that show, and the rules for the input's pace, its end and
// a scripted user. A backend only waits (until a deadline, input or a wake-up), draws what the
// framework tells it (DialogView) and forwards its user's input to the model.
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

class DialogView;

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
  // on the user-interface thread (the clicks queued meanwhile are delivered then).
  virtual bool Busy() const = 0;
  // What draws it; null before its view is made.
  virtual DialogView* View() const = 0;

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

  // The dialog's modal loop starts: it shows. Not called when the dialog was ended during its
  // initialisation.
  virtual void Show() = 0;
  // Its modal loop has ended: it goes from the screen.
  virtual void Hide() = 0;
  // The dialog has ended with `result` (before Hide, or before Show never came).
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
  // The modal loop gave command `id` on the user's behalf for `cause` ("end of input"), and
  // this became of it.
  virtual void CommandGiven(int /*id*/, const std::string& /*cause*/, CommandOutcome /*outcome*/) {}
  // The input has ended (`cause`) while a handler runs: the loop gives Cancel once it has
  // finished. Told once per dialog.
  virtual void CancelWaits(const std::string& /*cause*/) {}

  // The dialog window itself.
  virtual void TimerStarted(UINT_PTR /*timerId*/, UINT /*periodMs*/) {}
  virtual void TimerKilled(UINT_PTR /*timerId*/) {}
  virtual void SetIcon(HICON icon, bool big) = 0;  // icon: see IconFromHandle
  virtual void Center() = 0;
};

// How the user's input reaches the dialogs; the modal loop's rules follow from it.
enum class InputPacing {
  // A person at the window or the terminal: each input is taken as it comes (a command while a
  // handler runs is queued or refused by the dialog), timers fire by the clock, and the end of
  // the input is Cancel (EndOfInputRule).
  kLive,
  // A script's lines: each is taken only when the dialog waits for its user (no handler runs
  // and no timer of its own is set: the timer's work comes first); otherwise as kLive.
  kTypedAhead,
  // A test's scripted user: each action once no handler runs (a user who waits for the
  // window); timers fire only by its actions (the test's clock is its own); when the actions
  // run out while a dialog still shows, the dialog ends with kScriptRanOutResult.
  kScripted,
};

// End of input is Cancel: given as soon as no handler runs; a dialog that goes on even so is
// abandoned with IDCANCEL, as nobody can answer it any more.
constexpr int kEndOfInputResult = IDCANCEL;
// A scripted user who ran out of actions: the dialog is abandoned with -1, so a test never hangs.
constexpr int kScriptRanOutResult = -1;

// What a backend's input holds now.
enum class InputState {
  kNone,   // nothing has arrived (a window's input arrives while it waits, as events)
  kReady,  // an input waits to be forwarded (ForwardInput)
  kEnded,  // nothing more will come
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
  // On the user-interface thread: a beep of the program (MB_OK, MB_ICONEXCLAMATION, ...).
  virtual void Beep(UINT type) = 0;
  // On the user-interface thread: an announcement (see Announce); most front-ends show none.
  virtual void Announce(const Announcement& /*announcement*/) {}

  // --- For the framework's modal loop ----------------------------------------------------------
  virtual InputPacing Pacing() const = 0;
  // User-interface thread: waits until `deadline` (none: no limit), until input arrives (only
  // when `wantInput`), or until Wake; draws `active`, the innermost dialog, before it waits.
  // Input that a window delivers as events (a click) goes to its dialog's model from here.
  virtual void Wait(DialogView& active, std::optional<TimerClock::time_point> deadline,
                    bool wantInput) = 0;
  // Any thread: the calls posted to the user-interface thread wait (PostToUiThread); a Wait
  // that runs returns soon, and one that begins later returns at once.
  virtual void Wake() = 0;
  // User-interface thread: what the input holds; for kEnded, `cause` says why ("end of input").
  virtual InputState Input(std::string& cause) = 0;
  // User-interface thread, after Input said kReady: forwards the next input to the dialog of
  // `active` (a typed key becomes its command).
  virtual void ForwardInput(DialogView& /*active*/) {}

  // --- The stop signals (platform::linux_backend::StopSignals) -------------------------------
  // Any thread, outside an update: true when the front-end takes `signal` as its user's input
  // (the terminal: Ctrl-C is Cancel, SIGHUP a lost terminal); false: the program ends by it.
  virtual bool TakeSignal(int /*signal*/) { return false; }
  // User-interface thread: a note for the user during an update ("SIGTERM received: ...").
  virtual void ShowNote(const std::string& /*text*/) {}
  // Any thread, quick: the process is about to end by a signal; put back what the front-end
  // changed (the terminal's modes).
  virtual void Restore() {}
};

// User-interface thread: the dialogs that show (whose modal loops run), innermost last; the
// innermost one, null when none shows.
std::vector<DialogModel*> ShowingDialogs();
DialogModel* ActiveDialog();

// Milliseconds from now until `deadline` for a wait's time-out, rounded up (waking before a
// timer is due would only mean waking again); 0 when it is due; at most a day; -1 for none.
int MillisecondsUntil(std::optional<TimerClock::time_point> deadline);

// The installed window backend (null: none; DoModal then returns -1). Install on the
// user-interface thread, before any dialog runs and after the last has ended: the calls posted
// for the backend installed before and not run are dropped.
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
