// The AC line status of this machine, from the power supply folder of sysfs.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace platform::linux_backend {

inline constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

// On AC when a mains or USB supply is online, or when the machine has no battery at all (a
// desktop, or a machine without the folder, as in a container); off AC when it has batteries
// and no such supply is online. Fills the AC line status, the battery flag and the charge of
// the first battery; false only when `root` exists but cannot be read (no permission, not a
// folder, a read error).
bool ReadPowerStatus(const std::string& root, SYSTEM_POWER_STATUS_EX2& status);

}  // namespace platform::linux_backend
