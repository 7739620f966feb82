// A bus that accepts connections and never answers: a socket listening in a folder of its own,
// whose connections complete in the backlog. Address() is the bus address to point a client at.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "temp_dir.h"

class SilentBus {
 public:
  SilentBus() {
    if (m_dir.Path().empty()) return;
    const std::string path = (m_dir.Path() / "bus_socket").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    path.copy(address.sun_path, path.size());
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) return;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 4) != 0) {
      close(m_listener);
      m_listener = -1;
      return;
    }
    m_address = "unix:path=" + path;
  }
  ~SilentBus() {
    if (m_listener >= 0) close(m_listener);
  }
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;

  // Empty when the socket could not be made.
  const std::string& Address() const { return m_address; }

 private:
  TempDir m_dir;
  int m_listener = -1;
  std::string m_address;
};
