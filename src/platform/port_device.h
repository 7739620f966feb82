// The device behind a port number, for the record of a backup: which adapter, or which socket
// of a hub, the modem was on.
#pragma once

#include <string>

namespace platform {

// The device that "COMn:" opens on this machine, every link followed; empty when none.
std::string PortDevice(int number);

}  // namespace platform
