#include "platform/linux/power_status.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform::linux_backend {
namespace {

// Battery flag bits of the power status record.
constexpr BYTE kBatteryHigh = 0x01;
constexpr BYTE kBatteryLow = 0x02;
constexpr BYTE kBatteryCritical = 0x04;
constexpr BYTE kBatteryCharging = 0x08;
constexpr BYTE kNoBattery = 0x80;
constexpr BYTE kBatteryUnknown = 0xFF;
constexpr BYTE kPercentUnknown = 0xFF;

// The first line of an attribute file, without its line end; empty when it cannot be read.
std::string Attribute(const std::filesystem::path& supply, const char* name) {
  std::ifstream file(supply / name);
  std::string value;
  if (!file || !std::getline(file, value)) return {};
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

bool IsExternalSupply(const std::string& type) {
  // "USB" also comes as "USB_C", "USB_PD" and the like on some kernels.
  return type == "Mains" || type.rfind("USB", 0) == 0;
}

}  // namespace

bool ReadPowerStatus(const std::string& root, SYSTEM_POWER_STATUS_EX2& status) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(root, error);
  // No folder at all (a container, a kernel without power supply classes) is a machine without
  // batteries, the same as an empty folder. A folder that is there but cannot be read fails.
  if (error == std::errc::no_such_file_or_directory) {
    it = fs::directory_iterator();
  } else if (error) {
    return false;
  }

  bool externalOnline = false;
  bool battery = false;
  int percent = -1;
  bool charging = false;
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    const fs::path supply = it->path();
    const std::string type = Attribute(supply, "type");
    if (IsExternalSupply(type)) {
      if (Attribute(supply, "online") == "1") externalOnline = true;
    } else if (type == "Battery") {
      // Batteries of attached devices (a wireless mouse) do not power the machine.
      if (Attribute(supply, "scope") == "Device") continue;
      if (!battery) {
        const std::string capacity = Attribute(supply, "capacity");
        if (!capacity.empty() && capacity.size() <= 3 &&
            capacity.find_first_not_of("0123456789") == std::string::npos) {
          percent = std::stoi(capacity);
          if (percent > 100) percent = -1;
        }
        charging = Attribute(supply, "status") == "Charging";
      }
      battery = true;
    }
  }

  status.ACLineStatus = externalOnline || !battery ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
  if (!battery) {
    status.BatteryFlag = kNoBattery;
    status.BatteryLifePercent = kPercentUnknown;
  } else if (percent < 0) {
    status.BatteryFlag = kBatteryUnknown;
    status.BatteryLifePercent = kPercentUnknown;
  } else {
    // High above two thirds, low under a third, critical under 5 %; nothing in between.
    status.BatteryFlag = 0;
    if (percent > 66) {
      status.BatteryFlag = kBatteryHigh;
    } else if (percent < 5) {
      status.BatteryFlag = kBatteryCritical;
    } else if (percent < 33) {
      status.BatteryFlag = kBatteryLow;
    }
    if (charging) status.BatteryFlag |= kBatteryCharging;
    status.BatteryLifePercent = static_cast<BYTE>(percent);
  }
  return true;
}

}  // namespace platform::linux_backend
