// Inside the framework: what a window handle (HWND) names. A dialog that shows and each of its
// controls is a record; HWND is the record's address, checked against the live records before
// use, so a stale or foreign handle is refused instead of being followed.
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
  ControlRecord(DialogRecord& owner, const ControlTemplate& control);
  ~ControlRecord() override;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  // GetDlgItem's object: the attached one, else one of the record's own.
  CWnd* Object();

  int id;
  ControlKind kind;
  std::wstring text;
  bool enabled;
  int position = 0;
  int lower = 0;
  int upper = 100;
  CWnd wrapper;
};

struct DialogRecord : WindowRecord, DialogEvents {
  DialogRecord(const DialogTemplate& dialogTemplate, CDialog& owner, WindowBackend& backend);
  ~DialogRecord() override;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  ControlRecord* Control(int id);
  // Marks the dialog ended with `result` and ends the view's loop (the first end counts).
  void End(int result);

  // DialogEvents
  bool Command(int id) override;
  bool Tick(UINT_PTR timerId) override;
  void Abandon(int result) override;

  DialogTemplate dialogTemplate;
  CDialog& owner;
  WindowBackend& backend;
  std::unique_ptr<DialogView> view;
  std::vector<std::unique_ptr<ControlRecord>> controls;
  std::map<UINT_PTR, UINT> timers;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  bool ended = false;
  int result = -1;
};

// The live record a handle names; null for any other value.
WindowRecord* Lookup(HWND handle);
DialogRecord* LookupDialog(HWND handle);
ControlRecord* LookupControl(HWND handle);

}  // namespace framework::detail
