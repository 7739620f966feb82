// The stop signals' front-end in a program that shows dialogs (platform::linux_backend::
// StopSignals), for its window backend: outside an update, a signal the backend takes as its
// user's input (the terminal's Ctrl-C and SIGHUP) goes to it, any other ends the
// program; during one, each note shows in the dialogs, and when the update has ended with a
// signal waiting, every dialog that shows ends with IDCANCEL, innermost first.
#pragma once

#include <string>

#include "platform/linux/stop_signals.h"

namespace platform::linux_backend {
class LinuxBackend;
}

namespace framework {

class WindowBackend;

class StopSignalRouting : public platform::linux_backend::StopSignalFrontEnd {
 public:
  explicit StopSignalRouting(WindowBackend& backend) : m_backend(backend) {}

  bool Take(int signal) override;
  void Note(const std::string& text) override;
  void CloseDialogs() override;
  void Restore() override;

 private:
  WindowBackend& m_backend;
};

// Routes `machine`'s stop signals to `backend` and its dialogs for its lifetime (when the
// machine catches them); declare it after the backend, so that it goes first.
class ScopedStopSignalRouting {
 public:
  ScopedStopSignalRouting(platform::linux_backend::LinuxBackend& machine, WindowBackend& backend);
  ~ScopedStopSignalRouting();
  ScopedStopSignalRouting(const ScopedStopSignalRouting&) = delete;
  ScopedStopSignalRouting& operator=(const ScopedStopSignalRouting&) = delete;

  // Whether the machine catches the stop signals and routes them here.
  bool Routed() const { return m_routed; }

 private:
  platform::linux_backend::LinuxBackend& m_machine;
  StopSignalRouting m_routing;
  bool m_routed;
};

}  // namespace framework
