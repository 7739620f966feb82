// Where "COMn:" is on this machine. With VKM310_COMDIR set, port n is the entry COMn of that
// folder (a symlink to a tty or a device node); otherwise it is the n-th serial device present,
// counting USB adapters (ttyUSB*), then modems (ttyACM*), then built-in ports (ttyS*), each
// group in numeric order.
#pragma once

#include <string>
#include <vector>

namespace platform::linux_backend {

// n of "COMn:" (n >= 1), or 0 when the name is not of that form.
int ComPortNumber(const std::wstring& name);

// The serial device names among the entries of a device folder, in counting order:
// ttyUSB*, ttyACM*, ttyS*, each by its number (ttyUSB2 before ttyUSB10). Other names are left out.
std::vector<std::string> SerialDevicesInOrder(const std::vector<std::string>& entries);

// The path of port `number`; empty when there is no such port. `comDir` is the port folder
// (null or empty when unset); `devDir` is the device folder scanned otherwise.
std::string PortPath(int number, const char* comDir, const std::string& devDir);

// The path behind a port name on this machine (VKM310_COMDIR, else /dev); empty when none.
std::string ResolvePortName(const std::wstring& name);

// The device that a port name ("COMn:") opens on this machine: the path behind the name with
// every symbolic link followed (the path itself when it cannot be followed); empty when there is
// no such port.
std::string DeviceOfPort(const std::wstring& name);

}  // namespace platform::linux_backend
