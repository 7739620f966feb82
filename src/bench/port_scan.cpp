/*
 * Lists the serial ports present now, each with its path and the device that path resolves to.
 * With a COM folder or an explicit list, numbered ports are looked up through PortPath. Otherwise
 * the USB entries of the by-path folder are numbered in the order they are first seen, and
 * m_byPathNumbers keeps those numbers across calls on the same PortScan, so a name seen again gets
 * the same port. Only paths that reach a character device are reported.
 */
#include "bench/port_scan.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include "bench/port_list.h"
#include "platform/linux/port_names.h"

namespace bench {
namespace {

std::string Followed(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  // A path that cannot be resolved gives an empty device instead of dropping the entry.
  if (real == nullptr) return "";
  std::string followed = real;
  free(real);
  return followed;
}

// A character device, reached through any links.
bool IsDevice(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

PortScan::PortScan(std::string comDir, std::vector<int> listed, std::string byPathDir,
                   std::string devDir)
    : m_comDir(std::move(comDir)),
      m_listed(std::move(listed)),
      m_byPathDir(std::move(byPathDir)),
      m_devDir(std::move(devDir)) {}

std::vector<PortEntry> PortScan::Present() {
  std::vector<PortEntry> present;
  auto add = [&](int port, const std::string& path) {
    if (path.empty() || !IsDevice(path)) return;
    present.push_back(PortEntry{port, path, Followed(path)});
  };
  if (!m_comDir.empty() || !m_listed.empty()) {
    std::vector<int> ports = m_listed;
    // With only a COM folder, every port from kFirstPort to kLastPort is tried.
    if (ports.empty())
      for (int port = kFirstPort; port <= kLastPort; ++port) ports.push_back(port);
    for (int port : ports)
      add(port, platform::linux_backend::PortPath(
                    port, m_comDir.empty() ? nullptr : m_comDir.c_str(), m_devDir));
    return present;
  }
  std::vector<std::string> names;
  if (DIR* dir = opendir(m_byPathDir.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // USB serial adapters only: the by-path names of other serial devices are left alone.
      if (name.find("-usb-") != std::string::npos) names.push_back(name);
    }
    closedir(dir);
  }
  // Sorted so that new names within one scan get their numbers in name order, not directory order.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    auto it = m_byPathNumbers.find(name);
    if (it == m_byPathNumbers.end()) {
      // Numbers are never reused: once 99 names have been seen, each further new adapter is
      // skipped on every scan.
      const int next = static_cast<int>(m_byPathNumbers.size()) + 1;
      if (next > kLastPort) continue;
      it = m_byPathNumbers.emplace(name, next).first;
    }
    add(it->second, m_byPathDir + "/" + name);
  }
  // Sorted by port, because numbers kept from earlier scans need not follow name order.
  std::sort(present.begin(), present.end(),
            [](const PortEntry& a, const PortEntry& b) { return a.port < b.port; });
  return present;
}

}  // namespace bench
