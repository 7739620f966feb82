// The virtual modem on a pseudo-terminal in real time. The link DIR/COMn points at the
// terminal's slave side, which the loader opens as its serial port; the modem works the master
// side. The line speed the loader set is read from the terminal's settings: bytes sent at
// another speed than the modem's present one are dropped both ways, as by a UART at the wrong
// rate. The slave side is kept open here, so the terminal survives the loader closing and
// reopening its port; when the loader closes it, whatever the modem had not yet sent is lost,
// as on a serial line with no one listening (a download under way is cut short by it: the
// modem stays in its boot downloader until the download is done whole).
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "sim/modem.h"
#include "sim/options.h"

namespace sim {

class PtyModem {
 public:
  // Log lines go to `log`, and as JSON lines to `json` when it is not null.
  PtyModem(const ProgramOptions& options, std::FILE* log, std::FILE* json);
  ~PtyModem();
  PtyModem(const PtyModem&) = delete;
  PtyModem& operator=(const PtyModem&) = delete;

  // Creates the terminal and the link. False with `error` set on failure.
  bool Open(std::string& error);
  const std::string& LinkPath() const { return m_linkPath; }
  const std::string& SlavePath() const { return m_slavePath; }

  // Serves the loader until `stop` is set; each time `powerCycle` is set, clears it and cuts
  // the modem's power and brings it back (a modem that had dropped off the line gets a new
  // terminal and link). The caller blocks the signals that set them; `waitMask` is the signal
  // mask to wait with, in which they are unblocked.
  void Run(const volatile std::sig_atomic_t& stop, volatile std::sig_atomic_t& powerCycle,
           const sigset_t& waitMask);

  // The modem at the end (sim::Summary).
  std::string Summary() const;
  // Closes the terminal and removes the link.
  void Close();

  const Modem& Model() const { return m_modem; }

 private:
  struct Pending {
    std::uint64_t startUs;
    std::vector<std::uint8_t> bytes;
    std::uint32_t baud;
    std::size_t sent = 0;
  };

  std::uint64_t NowUs() const;
  // The terminal, its slave side held open, the watch on the loader's opens and closes, the
  // link to it.
  bool MakeTerminal(std::string& error);
  // The speed the loader's port is set to; 0 when not 8 data bits, no parity, one stop bit.
  std::uint32_t LineBaud() const;
  void Log(const std::string& text, const std::string& json);
  void OnEvent(const Event& event);
  void ReadLine();
  void ReadPortNotices();
  // Writes what is due; returns when the next byte falls due (or UINT64_MAX).
  std::uint64_t WriteDue(bool& blocked);
  // Drops what the modem has not yet sent and what the loader has not read.
  void DropOutput();
  void PowerCycle();
  void Vanish();

  ProgramOptions m_options;
  std::FILE* m_log;
  std::FILE* m_json;
  Modem m_modem;
  std::string m_linkPath;
  std::string m_slavePath;
  int m_master = -1;
  int m_slave = -1;
  int m_notify = -1;
  int m_portOpens = 0;  // the loader's opens of its port not yet closed
  std::uint64_t m_startNs = 0;
  std::deque<Pending> m_pending;
};

}  // namespace sim
