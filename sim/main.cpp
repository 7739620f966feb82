// vkm310-modem-sim: the virtual VKM-310 modem on a pseudo-terminal.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/broken_pipe.h"
#include "sim/flash_image_file.h"
#include "sim/options.h"
#include "sim/pty_modem.h"

namespace {

// Written only from OnSignal and read by PtyModem::Run through the reference passed below;
// volatile sig_atomic_t lets the handler's store be seen by that loop.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_powerCycle = 0;

// SIGUSR1 asks for a power cycle; each of the other installed signals (SIGINT, SIGTERM, SIGHUP)
// asks the run loop to stop.
void OnSignal(int sig) {
  if (sig == SIGUSR1) {
    g_powerCycle = 1;
  } else {
    g_stop = 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The modem stays on the line when whoever reads its log has gone.
  platform::linux_backend::IgnoreBrokenPipes();
  // Line buffering sends each log line out as soon as it is printed, even when stdout is a pipe or
  // a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  sim::ProgramOptions options;
  std::string error;
  if (!sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "vkm310-modem-sim: %s (see --help)\n", error.c_str());
    // Exit code 2 is used for command-line errors, 1 for failures while starting, 0 for a normal
    // stop.
    return 2;
  }
  if (options.help) {
    std::fputs(sim::Usage().c_str(), stdout);
    return 0;
  }
  if (!options.flashImage.empty() &&
      !sim::ReadFlashImage(options.flashImage, options.settings.flashImage, error)) {
    std::fprintf(stderr, "vkm310-modem-sim: --flash-image %s\n", error.c_str());
    return 2;
  }

  // The stop signals and the power cycle (SIGUSR1) stay blocked except while the modem waits,
  // so none is missed.
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};
  sigset_t handled;
  sigemptyset(&handled);
  for (int sig : kSignals) sigaddset(&handled, sig);
  sigset_t waitMask;
  // The mask in force before the block is saved in waitMask and given to Run to wait under, so the
  // signals are taken only there.
  sigprocmask(SIG_BLOCK, &handled, &waitMask);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // With an empty sa_mask and no flags, the handler blocks nothing extra and SA_RESTART is not
  // set.
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaction(sig, &action, nullptr);

  std::FILE* json = nullptr;
  if (!options.logJson.empty()) {
    json = std::fopen(options.logJson.c_str(), "w");
    if (json == nullptr) {
      std::perror(("vkm310-modem-sim: " + options.logJson).c_str());
      return 1;
    }
  }
  int status = 0;
  {
    // The inner scope ends the modem's life before the JSON log file it writes to is closed.
    sim::PtyModem modem(options, stdout, json);
    if (!modem.Open(error)) {
      std::fprintf(stderr, "vkm310-modem-sim: %s\n", error.c_str());
      status = 1;
    } else {
      std::printf("vkm310-modem-sim: ready on %s -> %s\n", modem.LinkPath().c_str(),
                  modem.SlavePath().c_str());
      modem.Run(g_stop, g_powerCycle, waitMask);
      modem.Close();
      std::fputs(modem.Summary().c_str(), stdout);
    }
  }
  if (json != nullptr) std::fclose(json);
  return status;
}
