// vkm310-modem-sim as a child process, for the end-to-end tests and the benchmarks: started on a
// COM folder and port with its flags as typed fields, waited for until it is on its port, its
// log as it grows, and its summary once SIGTERM has ended it.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/child_process.h"

// The flags of vkm310-modem-sim; a field left as it is gives no flag (the program's default).
// Every field has an initialiser, so that a designated initialiser may name only some of them.
struct VirtualModemOptions {
  std::string comdir{};                  // --comdir: the folder that receives the COMn link
  int port = 1;                          // --port: n of COMn
  std::optional<long long> nvSeed{};     // --nv-seed: the modem's own NV items
  std::string serial{};                  // --serial ("": made from the NV seed)
  bool noSerial = false;                 // --no-serial: AT+GSN answers with an error
  std::string expectImage{};             // --expect-image: the summary compares the flash with it
  int refuseNvWrites = 0;                // --refuse-nv-writes: the next K NV writes (0: none)
  bool startInDownloader = false;        // --start-in-downloader
  std::string flashImage{};              // --flash-image: the flash starts holding this file
  bool bootAnyImage = false;             // --boot-any-image
  std::string rejectBlocks{};            // --reject-blocks LIST ("": none)
  std::string vanish{};                  // --vanish WHERE ("": stays on the line)
  bool silent = false;                   // --silent
  bool wrongSpc = false;                 // --wrong-spc
  std::optional<int> bootMs{};           // --boot-ms
  bool noPacing = false;                 // --no-pacing
  std::vector<std::string> extraArgs{};  // any other flags, given after those above
};

class VirtualModemProcess {
 public:
  static constexpr int kReadyTimeoutMs = 5000;
  static constexpr int kStopTimeoutMs = 5000;

  // Starts the program; WaitUntilReady tells when it is on its port.
  explicit VirtualModemProcess(VirtualModemOptions options);
  VirtualModemProcess(const VirtualModemProcess&) = delete;
  VirtualModemProcess& operator=(const VirtualModemProcess&) = delete;

  // The command line that `options` give, the program first.
  static std::vector<std::string> CommandLine(const VirtualModemOptions& options);
  // What follows "summary" in a log of the program, that word included ("" when there is none).
  static std::string SummaryOf(const std::string& log);

  // Waits until the program says it is ready on its link (true), or `timeoutMs` has passed or
  // it has ended first, having refused its flags (false).
  bool WaitUntilReady(int timeoutMs = kReadyTimeoutMs);
  // Ends the program with SIGTERM and waits (at most `timeoutMs`) for it to end; its summary.
  std::string Stop(int timeoutMs = kStopTimeoutMs);
  // After Stop: the program's exit status, or -1 when it did not end in time or a signal ended
  // it.
  int ExitStatus() const { return m_status; }

  // Its log so far (standard output and error).
  std::string Output() const { return m_process.Output(); }
  // Its summary so far.
  std::string Summary() const { return SummaryOf(Output()); }
  // Waits until `text` has appeared in the log after its first `from` characters (true), or
  // `timeoutMs` has passed or the program has ended without it (false).
  bool WaitFor(const std::string& text, int timeoutMs, std::size_t from = 0) {
    return m_process.WaitFor(text, timeoutMs, from);
  }
  // Sends `sig`: SIGUSR1 cuts the modem's power and brings it back.
  void Signal(int sig) { m_process.Signal(sig); }
  // Once stopped: the processor time and peak resident memory it used.
  const rusage& Usage() const { return m_process.Usage(); }
  // The link the modem answers on: COMDIR/COMn.
  std::string LinkPath() const;
  const VirtualModemOptions& Options() const { return m_options; }

 private:
  VirtualModemOptions m_options;
  ChildProcess m_process;
  int m_status = -1;
};
