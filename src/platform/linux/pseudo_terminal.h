// A pseudo-terminal pair: the far end of a serial line on this machine. Its slave path is
// opened as a serial port; the owner of this object talks through the master side.
#pragma once

#include <memory>
#include <string>

namespace platform::linux_backend {

class PseudoTerminal {
 public:
  // A new pair with raw line settings and its master open; null when none can be made.
  static std::unique_ptr<PseudoTerminal> Open();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  // The master side's descriptor (-1 once closed), non-blocking.
  int Master() const { return m_master; }
  // The path of the slave side, such as /dev/pts/3.
  const std::string& SlavePath() const { return m_slavePath; }
  // Closes the master side: the line hangs up for whoever has the slave open.
  void CloseMaster();

 private:
  PseudoTerminal(int master, int slave, std::string slavePath)
      : m_master(master), m_slave(slave), m_slavePath(std::move(slavePath)) {}

  int m_master;
  // Held open (never read) so that the master does not see a hang-up while no port has the
  // slave open, and nothing written early is echoed back by a cooked line.
  int m_slave;
  std::string m_slavePath;
};

}  // namespace platform::linux_backend
