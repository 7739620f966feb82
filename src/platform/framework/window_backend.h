// The one seam below the dialog framework: what a window backend (the Qt window, the terminal,
// the headless test recorder) implements, and what it tells the framework back. The framework
// (CDialog, CWnd, data exchange, timers, message maps) never names a backend.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/framework/dialog_template.h"
#include "platform/win_types.h"

namespace framework {

// What a dialog's user and timers tell the framework; called on the user-interface thread.
class DialogEvents {
 public:
  // A button (its id), Escape (IDCANCEL) or the close button (CloseCommand of the template).
  // False when it is not taken: a handler runs, or the dialog has ended.
  virtual bool Command(int id) = 0;
  // Timer `timerId` fired. False when it is not taken (a handler runs, the timer is not active).
  virtual bool Tick(UINT_PTR timerId) = 0;
  // The modal loop cannot go on (a scripted user ran out of actions, the application quits):
  // ends the dialog with `result` as EndDialog would.
  virtual void Abandon(int result) = 0;

 protected:
  ~DialogEvents() = default;
};

// One dialog as a backend shows it. Every call arrives on the user-interface thread.
class DialogView {
 public:
  virtual ~DialogView() = default;

  // Shows the dialog and runs its modal loop until End. Not called when the dialog was ended
  // during its initialisation.
  virtual void RunModal() = 0;
  // Ends the modal loop (or marks it ended before it starts) with `result`.
  virtual void End(int result) = 0;

  // Operations on control `id` (never IDC_STATIC).
  virtual void SetText(int id, const std::wstring& text) = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual void SetProgressRange(int id, int lower, int upper) = 0;
  virtual void SetProgressPos(int id, int position) = 0;
  // A refresh (UpdateData towards the controls) has just set every bound control's text.
  virtual void Refreshed() {}

  // The dialog window itself. A started timer calls DialogEvents::Tick every `periodMs` until
  // killed; starting it again restarts it with the new period.
  virtual void StartTimer(UINT_PTR timerId, UINT periodMs) = 0;
  virtual void KillTimer(UINT_PTR timerId) = 0;
  virtual void SetIcon(HICON icon, bool big) = 0;  // icon: see IconFromHandle
  virtual void Center() = 0;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // Builds the dialog from its template, not yet shown; null when it cannot be shown. The
  // events object outlives the view.
  virtual std::unique_ptr<DialogView> CreateView(const DialogTemplate& dialog,
                                                 DialogEvents& events) = 0;
  // True: the application's command and timer handlers run on the handler thread, and their
  // window operations are carried to the user-interface thread. False: they run inline.
  virtual bool HandlersOnWorker() const = 0;
  // From any thread: has `call` run on the user-interface thread soon; never waits for it.
  virtual void PostToUiThread(std::function<void()> call) = 0;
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

}  // namespace framework
