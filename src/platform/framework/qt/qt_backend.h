// The Qt 6 Widgets window backend: each dialog a QDialog built from its template, the modal loop
// its exec(), timers QTimers on the user-interface thread, the application's handlers on the
// handler thread so that the window repaints and moves while they run.
//
// In the program the machine catches the stop signals (platform::linux_backend::StopSignals) and
// this backend is their front-end: outside an update they end the program as ever; during one
// a signal's note shows in the title bar of the window ("VKM-310 Loader - SIGTERM received:
// ..."), and when the update has ended with a signal waiting, every dialog ends.
//
// In the program's main(), after platform::Install(&machine):
//   framework::qt::QtBackend window(argc, argv);   // makes the QApplication
//   machine.SetBeepSink(framework::BeepOnWindow);  // beeps become the window's beep
//   window.RouteStopSignals(machine);              // after machine.CatchStopSignals()
//   return machine.ExitStatus(framework::Run(window));
// This header names no Qt type, so main() needs no Qt include.
#pragma once

#include <functional>
#include <memory>

#include "platform/backend.h"
#include "platform/framework/window_backend.h"

class QApplication;
class QDialog;

namespace framework::qt {

class QtBackend : public WindowBackend {
 public:
  // Uses the QApplication that exists, or makes one from the program's arguments (`argc` and
  // `argv` must outlive the backend). Construct it on the thread that runs the dialogs.
  QtBackend(int& argc, char** argv);
  ~QtBackend() override;
  QtBackend(const QtBackend&) = delete;
  QtBackend& operator=(const QtBackend&) = delete;

  // When `machine` is the Linux backend and catches the stop signals, this backend is their
  // front-end until it is destroyed. Returns whether it is.
  bool RouteStopSignals(platform::Backend& machine);

  // The innermost dialog showing now, null when none (tests find its controls by object name:
  // the decimal control id).
  QDialog* ActiveDialog() const;

  // WindowBackend
  std::unique_ptr<DialogView> CreateView(DialogModel& dialog) override;
  void PostToUiThread(std::function<void()> call) override;
  void Beep(UINT type) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace framework::qt
