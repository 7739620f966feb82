// A message bus daemon of a test's own, in a temporary folder, stopped at the end.
#pragma once

#include <sys/types.h>

#include <string>

#include "temp_dir.h"

class PrivateSessionBus {
 public:
  // Starts `dbus-daemon` when it is installed; Address() is empty when it could not start.
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // True when a `dbus-daemon` program is on the search path.
  static bool Installed();
  // The address clients connect to, as DBUS_SESSION_BUS_ADDRESS takes it.
  const std::string& Address() const { return m_address; }

 private:
  TempDir m_folder;
  pid_t m_pid = -1;
  std::string m_address;
};
