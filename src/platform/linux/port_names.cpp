/*
 * Turns a "COMn:" name into a device path. ComPortNumber parses n. PortPath then either takes the
 * entry COMn of a given folder, or scans the device folder and picks the n-th name that
 * SerialDevicesInOrder keeps and sorts by group and number. ResolvePortName feeds it VKM310_COMDIR
 * and /dev, and DeviceOfPort follows links in the result. The folder is read afresh on every call,
 * so a port's number can shift as devices appear or vanish.
 */
#include "platform/linux/port_names.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform::linux_backend {
namespace {

// The device groups in counting order.
constexpr std::string_view kGroups[] = {"ttyUSB", "ttyACM", "ttyS"};
constexpr std::size_t kGroupCount = sizeof kGroups / sizeof kGroups[0];

// Reads the decimal number filling `digits`; false when it is empty, holds anything else or
// is too long to be a device number.
bool DeviceNumber(std::string_view digits, unsigned long& number) {
  // Six digits at most keep the number below 1000000, far inside unsigned long, so the loop cannot
  // overflow.
  if (digits.empty() || digits.size() > 6) return false;
  number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  return true;
}

struct SerialDevice {
  std::size_t group;
  unsigned long number;
  std::string name;
};

}  // namespace

int ComPortNumber(const std::wstring& name) {
  constexpr std::wstring_view kPrefix = L"COM";
  // The shortest name taken, "COM1:", has five characters: the prefix, one digit and the colon.
  if (name.size() < kPrefix.size() + 2 || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
      name.back() != L':') {
    return 0;
  }
  const std::wstring_view digits(name.data() + kPrefix.size(), name.size() - kPrefix.size() - 1);
  // A leading zero is refused, so "COM0:" and "COM01:" both give 0, and three digits cap n at 999.
  if (digits.size() > 3 || digits.front() == L'0') return 0;
  int number = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return 0;
    number = number * 10 + (c - L'0');
  }
  return number;
}

std::vector<std::string> SerialDevicesInOrder(const std::vector<std::string>& entries) {
  std::vector<SerialDevice> devices;
  for (const std::string& entry : entries) {
    // The first group whose prefix matches and whose rest is all digits wins: "ttyUSB10" becomes
    // group 0, number 10, and "ttyS0x" is left out.
    for (std::size_t g = 0; g < kGroupCount; ++g) {
      unsigned long number = 0;
      if (entry.size() > kGroups[g].size() &&
          entry.compare(0, kGroups[g].size(), kGroups[g]) == 0 &&
          DeviceNumber(std::string_view(entry).substr(kGroups[g].size()), number)) {
        devices.push_back({g, number, entry});
        break;
      }
    }
  }
  // Sorting on (group, number) puts ttyACM0 (1, 0) after ttyUSB10 (0, 10) and ttyS2 (2, 2) after
  // both.
  std::sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) {
    return a.group != b.group ? a.group < b.group : a.number < b.number;
  });
  std::vector<std::string> names;
  names.reserve(devices.size());
  for (SerialDevice& device : devices) names.push_back(std::move(device.name));
  return names;
}

std::string PortPath(int number, const char* comDir, const std::string& devDir) {
  if (number < 1) return {};
  namespace fs = std::filesystem;
  std::error_code error;
  if (comDir != nullptr && *comDir != '\0') {
    // The entry itself must exist; where its link points is the open call's business.
    const fs::path entry = fs::path(comDir) / ("COM" + std::to_string(number));
    return fs::exists(fs::symlink_status(entry, error)) ? entry.string() : std::string();
  }
  std::vector<std::string> entries;
  // An unreadable folder, or an error partway through, ends the scan early, and the count then
  // runs over the entries read so far.
  for (fs::directory_iterator it(devDir, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path().filename().string());
  }
  const std::vector<std::string> devices = SerialDevicesInOrder(entries);
  // With number already at least 1, the index below is number - 1; port 3 with two devices found
  // gives empty.
  if (static_cast<std::size_t>(number) > devices.size()) return {};
  return (fs::path(devDir) / devices[static_cast<std::size_t>(number) - 1]).string();
}

std::string ResolvePortName(const std::wstring& name) {
  // A malformed name gives 0 and so an empty path; an unset variable gives null, which PortPath
  // treats as no port folder.
  return PortPath(ComPortNumber(name), std::getenv("VKM310_COMDIR"), "/dev");
}

std::string DeviceOfPort(const std::wstring& name) {
  const std::string path = ResolvePortName(name);
  if (path.empty()) return path;
  std::error_code error;
  // canonical needs every link to lead to an existing file; a dangling link leaves the unresolved
  // path as the result.
  const std::filesystem::path device = std::filesystem::canonical(path, error);
  return error ? path : device.string();
}

}  // namespace platform::linux_backend
