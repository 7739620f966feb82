// The Qt 6 Widgets window backend: each dialog a QDialog built from its template; the
// application's handlers run on the handler thread, so that the window repaints and moves while
// they run.
//
// The framework's modal loop waits in Qt's event loop (QCoreApplication::processEvents): a
// dialog shows as an application-modal window, and its clicks, Escape and close button go to
// the framework as they come.
//
// In the program the machine catches the stop signals (platform::linux_backend::StopSignals)
// and the framework routes them (stop_signal_routing.h): outside an update they end the program
// as ever; during one a signal's note shows in the title bar of the window ("VKM-310 Loader -
// SIGTERM received: ..."), and when the update has ended with a signal waiting, every dialog
// ends.
//
// In the program's main(), after platform::Install(&machine):
//   framework::qt::QtBackend window(argc, argv);        // makes the QApplication
//   machine.SetBeepSink(framework::BeepOnWindow);       // beeps become the window's beep
//   framework::ScopedStopSignalRouting routed(machine, window);  // after CatchStopSignals()
//   return machine.ExitStatus(framework::Run(window));
// This header names no Qt type, so main() needs no Qt include.
#pragma once

#include <functional>
#include <memory>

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

  // The innermost dialog showing now, null when none (tests find its controls by object name:
  // the decimal control id).
  QDialog* ActiveDialog() const;

  // WindowBackend
  std::unique_ptr<DialogView> CreateView(DialogModel& dialog) override;
  void Beep(UINT type) override;
  InputPacing Pacing() const override { return InputPacing::kLive; }
  void Wait(DialogView& active, std::optional<TimerClock::time_point> deadline,
            bool wantInput) override;
  void Wake() override;
  InputState Input(std::string& cause) override;
  void ShowNote(const std::string& text) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace framework::qt
