// A program for the stop signals' tests: the machine's stop signals with a front-end that prints
// what it is asked, driven by lines on the standard input:
//   start     an update starts         end     it ends
//   exit N    the dialogs have closed with the exit status N (the program ends, having printed
//             "shell S": what it tells a shell it ends with)
// Arguments: --take SIG (the front-end takes it outside an update, as the terminal takes
// SIGINT and SIGHUP), --ignore SIG (the program was started ignoring it); SIG is INT, HUP, ...
// It prints "ready" once the signals are caught, and each note, take, close and restore.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

#include "platform/linux/stop_signals.h"

namespace {

std::mutex g_printing;

void Print(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_printing);
  const std::string line = text + "\n";
  (void)!write(STDOUT_FILENO, line.data(), line.size());
}

int SignalNamed(const std::string& name) {
  for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
    if (name == sigabbrev_np(signal)) return signal;
  }
  return 0;
}

class PrintingFrontEnd : public platform::linux_backend::StopSignalFrontEnd {
 public:
  explicit PrintingFrontEnd(std::set<int> takes) : m_takes(std::move(takes)) {}
  bool Take(int signal) override {
    if (m_takes.count(signal) == 0) return false;
    Print(std::string("take SIG") + sigabbrev_np(signal));
    return true;
  }
  void Note(const std::string& text) override { Print("note: " + text); }
  void CloseDialogs() override { Print("close"); }
  void Restore() override { Print("restore"); }

 private:
  std::set<int> m_takes;
};

}  // namespace

int main(int argc, char** argv) {
  // SIGQUIT leaves no core file behind.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);

  std::set<int> takes;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int signal = SignalNamed(argv[i + 1]);
    if (std::strcmp(argv[i], "--take") == 0) takes.insert(signal);
    if (std::strcmp(argv[i], "--ignore") == 0) std::signal(signal, SIG_IGN);
  }

  platform::linux_backend::StopSignals stopSignals(
      [](const std::string& text) { Print("log: " + text); });
  if (!stopSignals.Catching()) return 100;
  PrintingFrontEnd frontEnd(takes);
  stopSignals.SetFrontEnd(&frontEnd);
  // The signals go to the watching thread, which waits in poll(), not to this one, which waits
  // in read(): under ThreadSanitizer a handler is run only once such a read has returned.
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  Print("ready");

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "start") {
      stopSignals.UpdateStarted();
      Print("started");
    } else if (line == "end") {
      stopSignals.UpdateEnded();
      Print("ended");
    } else if (line.rfind("exit ", 0) == 0) {
      const int given = std::stoi(line.substr(5));
      Print("shell " + std::to_string(stopSignals.ShellStatus(given)));
      const int status = stopSignals.ExitStatus(given);
      stopSignals.SetFrontEnd(nullptr);
      return status;
    }
  }
  return 99;
}
