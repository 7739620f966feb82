/*
 * Runs the modem simulator as a child process with a command line built from the options, waits
 * until it reports it is ready on its COM link, and stops it with SIGTERM. The process starts in
 * the constructor, so CommandLine must only read the options, which are moved into m_options
 * first.
 */
#include "testsupport/virtual_modem_process.h"

#include <signal.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

const char kProgram[] = VKM_SIM_PROGRAM;

}  // namespace

VirtualModemProcess::VirtualModemProcess(VirtualModemOptions options)
    : m_options(std::move(options)),
      m_process(CommandLine(m_options), std::map<std::string, std::string>{}) {}

std::vector<std::string> VirtualModemProcess::CommandLine(const VirtualModemOptions& options) {
  // Comdir and port come first, then each option only when given (a value present, a non-empty
  // string, a positive count or a true flag), then extraArgs; with comdir "/tmp/d/com", port 3 and
  // only silent set, argv is {program, "--comdir", "/tmp/d/com", "--port", "3", "--silent"}.
  std::vector<std::string> argv = {kProgram, "--comdir", options.comdir, "--port",
                                   std::to_string(options.port)};
  const auto flag = [&argv](bool given, const char* name) {
    if (given) argv.push_back(name);
  };
  const auto value = [&argv](bool given, const char* name, const std::string& text) {
    if (!given) return;
    argv.push_back(name);
    argv.push_back(text);
  };
  value(options.nvSeed.has_value(), "--nv-seed", std::to_string(options.nvSeed.value_or(0)));
  value(!options.serial.empty(), "--serial", options.serial);
  flag(options.noSerial, "--no-serial");
  value(!options.expectImage.empty(), "--expect-image", options.expectImage);
  value(options.refuseNvWrites > 0, "--refuse-nv-writes", std::to_string(options.refuseNvWrites));
  flag(options.startInDownloader, "--start-in-downloader");
  value(!options.flashImage.empty(), "--flash-image", options.flashImage);
  flag(options.bootAnyImage, "--boot-any-image");
  value(!options.rejectBlocks.empty(), "--reject-blocks", options.rejectBlocks);
  value(!options.vanish.empty(), "--vanish", options.vanish);
  flag(options.silent, "--silent");
  flag(options.wrongSpc, "--wrong-spc");
  value(options.bootMs.has_value(), "--boot-ms", std::to_string(options.bootMs.value_or(0)));
  flag(options.noPacing, "--no-pacing");
  argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());
  return argv;
}

std::string VirtualModemProcess::SummaryOf(const std::string& log) {
  // With no "summary" in the log, find gives npos, the min turns it into the log's size, and the
  // result is empty.
  return log.substr(std::min(log.find("summary"), log.size()));
}

bool VirtualModemProcess::WaitUntilReady(int timeoutMs) {
  // The whole line's start: a link elsewhere, or a refusal that quotes it, is not the modem.
  return m_process.Started() &&
         m_process.WaitFor("vkm310-modem-sim: ready on " + LinkPath() + " -> /dev/", timeoutMs);
}

std::string VirtualModemProcess::Stop(int timeoutMs) {
  // Once the program has been seen to end, it is signalled no more and its status stays.
  if (m_process.Started()) {
    m_process.Signal(SIGTERM);
    // -1 when it did not end within timeoutMs or was ended by a signal.
    m_status = m_process.Wait(timeoutMs);
  }
  return Summary();
}

std::string VirtualModemProcess::LinkPath() const {
  // Comdir "/tmp/d/com" and port 5 give "/tmp/d/com/COM5".
  return m_options.comdir + "/COM" + std::to_string(m_options.port);
}
