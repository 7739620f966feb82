// Which ports the bench serves, and the device behind each: COM1 to COM99 of VKM310_COMDIR,
// or the ports given (--ports; through VKM310_COMDIR when set, otherwise the machine's n-th
// serial device, as the loader counts them); with neither, the USB serial adapters of
// /dev/serial/by-path, whose names stay with the hub's socket, each given the next COM number
// the first time it is seen. No other serial device is ever probed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

struct PortEntry {
  int port = 0;
  std::string path;    // what the child's COM link points at
  std::string device;  // the device with every link followed (the row and the record)
};

class PortScan {
 public:
  // `comDir`: VKM310_COMDIR or empty; `listed`: the --ports, empty when not given.
  PortScan(std::string comDir, std::vector<int> listed,
           std::string byPathDir = "/dev/serial/by-path", std::string devDir = "/dev");

  // The ports present now, by port number.
  std::vector<PortEntry> Present();
  // Every port the bench was asked for by number (--ports); empty otherwise.
  const std::vector<int>& Listed() const { return m_listed; }

 private:
  std::string m_comDir;
  std::vector<int> m_listed;
  std::string m_byPathDir;
  std::string m_devDir;
  std::map<std::string, int> m_byPathNumbers;  // an adapter's name keeps its number
};

}  // namespace bench
