// One child of the bench: vkm310-loader (or its recovery) for one lane, in a session of its own
// (a Ctrl-C at the bench's terminal never reaches it), its keys on a pipe, its JSON events on
// another, its standard error discarded, and its own COM folder: a fresh temporary folder
// holding one link, COMn, to the lane's device, handed over as VKM310_COMDIR.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

class LoaderProcess {
 public:
  LoaderProcess() = default;
  // Removes the COM folder; a child still running is left to run (never killed mid-flash).
  ~LoaderProcess();
  LoaderProcess(const LoaderProcess&) = delete;
  LoaderProcess& operator=(const LoaderProcess&) = delete;

  // Starts `program` with `args` for port `port`, whose device is `device`. False when it
  // cannot be started (no folder, no pipe, no such program).
  bool Start(const std::string& program, const std::vector<std::string>& args, int port,
             const std::string& device);
  // Its standard output; -1 once it has ended.
  int Output() const { return m_out; }
  // Types `key` and a newline. A child that does not read its keys does not block the bench.
  void Type(char key);
  void EndInput();
  // SIGTERM.
  void Terminate();
  // Reads its output into `buffer`: bytes read, 0 at its end (the descriptor is closed), -1
  // when nothing is there now.
  long ReadOutput(char* buffer, std::size_t capacity);
  // True once it has ended (its exit status or the signal that killed it).
  bool Reap(int& status, int& signal);
  bool Running() const { return m_pid > 0; }

 private:
  void RemoveFolder();

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_folder;
  std::string m_link;
};

}  // namespace bench
