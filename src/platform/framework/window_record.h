// Inside the framework: what a window handle (HWND) names, and the dialog's state and rules. A
// dialog that shows and each of its controls is a record; HWND is the record's address, checked
// against the live records before use, so a stale or foreign handle is refused instead of being
// followed.
//
// The dialog record is the one place that keeps what a dialog shows (texts, enabled states,
// progress, icons), its timers, and decides what becomes of the user's commands and the timers'
// ticks (DialogModel); its view only draws.
//
// Commands. While no handler runs, a command is taken unless its button is disabled. While one
// runs, OK and Cancel (Escape, the close button) are refused, and every other button's click
// is queued: once the handler has returned, the queued clicks are delivered in order, each
// taken if its button is enabled then and dropped if not, as the handheld's message queue
// did. Ticks are not queued: a timer that comes due while a handler runs fires again a period
// later.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/dialog_template.h"
#include "platform/framework/window_backend.h"
#include "platform/framework/wnd.h"

class CDialog;

namespace framework::detail {

struct DialogRecord;

struct WindowRecord {
  WindowRecord();  // registers the record
  virtual ~WindowRecord();
  WindowRecord(const WindowRecord&) = delete;
  WindowRecord& operator=(const WindowRecord&) = delete;

  HWND Hwnd() { return this; }
  // Handles a message on the user-interface thread.
  virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) = 0;

  DialogRecord* dialog = nullptr;  // the dialog, or the control's dialog
  CWnd* attached = nullptr;        // the object subclassed to this window, if any
};

struct ControlRecord : WindowRecord {
  ControlRecord(DialogRecord& owner, std::size_t index);
  ~ControlRecord() override;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  // GetDlgItem's object: the attached one, else one of the record's own.
  CWnd* Object();

  const ControlState& State() const;
  void SetText(const std::wstring& text);
  // Returns whether it was enabled before.
  bool Enable(bool enabled);
  bool IsButton() const;

  const std::size_t index;  // in the template
  const int id;
  const ControlKind kind;
  CWnd wrapper;
};

struct DialogRecord : WindowRecord, DialogModel {
  DialogRecord(const DialogTemplate& dialogTemplate, CDialog& owner, WindowBackend& backend);
  ~DialogRecord() override;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  ControlRecord* Control(int id);
  ControlState& StateOf(const ControlRecord& control) { return states[control.index]; }

  // Marks the dialog ended with `result` and ends the view's loop (the first end counts).
  void End(int result);
  // A refresh towards the controls has just been done.
  void Refreshed();
  // Starts (or restarts) timer `timerId`; stops it. KillTimer returns whether it ran.
  void StartTimer(UINT_PTR timerId, UINT periodMs);
  bool KillTimer(UINT_PTR timerId);

  // DialogModel
  const DialogTemplate& Template() const override { return dialogTemplate; }
  const std::vector<ControlState>& Controls() const override { return states; }
  HICON Icon(bool big) const override { return big ? bigIcon : smallIcon; }
  const std::map<UINT_PTR, UINT>& Timers() const override { return timerPeriods; }
  std::optional<TimerClock::time_point> NextTimer() const override;
  bool Ended() const override { return ended; }
  int Result() const override { return result; }
  bool Busy() const override;
  DialogView* View() const override { return view.get(); }
  CommandOutcome Command(int id) override;
  CommandOutcome Tick(UINT_PTR timerId) override;
  void FireTimers(TimerClock::time_point now) override;
  void Abandon(int result) override;

  // Runs command `id` now (no handler runs): refused when its button is disabled.
  CommandOutcome Run(int id);

  const DialogTemplate dialogTemplate;
  CDialog& owner;
  WindowBackend& backend;
  std::unique_ptr<DialogView> view;
  std::vector<ControlState> states;  // one for each control of the template, in its order
  std::vector<std::unique_ptr<ControlRecord>> controls;
  std::map<UINT_PTR, UINT> timerPeriods;
  std::map<UINT_PTR, TimerClock::time_point> timerDue;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  bool ended = false;
  int result = -1;
  // The end of the input, as the modal loop has handled it for this dialog: the user was told
  // that Cancel waits for the running handler; Cancel was given.
  bool cancelWaitTold = false;
  bool endCancelGiven = false;
};

// The live record a handle names; null for any other value.
WindowRecord* Lookup(HWND handle);
DialogRecord* LookupDialog(HWND handle);
ControlRecord* LookupControl(HWND handle);

}  // namespace framework::detail
