/*
 * Runs one loader child through posix_spawnp and owns what it needs: a fresh temporary folder
 * holding a COMn symlink to the device, a pipe for keys and a pipe for output. Start builds these
 * and undoes them when the spawn fails. Type, ReadOutput and Reap then work on the descriptors,
 * and Reap, once the child is waited for, closes the input and removes the folder. The destructor
 * closes both pipe ends and removes the folder but never signals or waits on the child.
 */
#include "bench/loader_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace bench {
namespace {

// Only an absolute TMPDIR is used; a relative or empty one falls back to /tmp.
std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

}  // namespace

LoaderProcess::~LoaderProcess() {
  if (m_in >= 0) close(m_in);
  if (m_out >= 0) close(m_out);
  RemoveFolder();
}

// The link goes first because rmdir only removes an empty folder.
void LoaderProcess::RemoveFolder() {
  if (!m_link.empty()) unlink(m_link.c_str());
  if (!m_folder.empty()) rmdir(m_folder.c_str());
  m_link.clear();
  m_folder.clear();
}

bool LoaderProcess::Start(const std::string& program, const std::vector<std::string>& args,
                          int port, const std::string& device) {
  // mkdtemp replaces the XXXXXX in place, so folder then holds the created name.
  std::string folder = TempRoot() + "/vkm310-bench-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return false;
  m_folder = folder;
  m_link = folder + "/COM" + std::to_string(port);
  if (symlink(device.c_str(), m_link.c_str()) != 0) {
    RemoveFolder();
    return false;
  }
  int in[2], out[2];
  // O_CLOEXEC keeps all four ends out of the child except those dup2'd onto its standard input and
  // output below.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  // The bench's end of each pipe never blocks it.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  // A nonblocking read lets ReadOutput return -1 at once when nothing is waiting.
  fcntl(out[0], F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // The child starts with no blocked signals and with these at their default action, whatever the
  // bench does with them.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> env;
  // Any inherited VKM310_COMDIR (the 14 bytes of its prefix) is dropped, so the child sees only
  // this folder.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "VKM310_COMDIR=", 14) != 0) env.emplace_back(*e);
  env.push_back("VKM310_COMDIR=" + folder);
  std::vector<char*> envp;
  // envp and argvp point into env and argv, which stay alive until the spawn call returns.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argvp;
  for (std::string& a : argv) argvp.push_back(a.data());
  argvp.push_back(nullptr);

  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, program.c_str(), &actions, &attr, argvp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child's ends are closed here, so the output pipe reaches end of file once the child and
  // its descendants close it.
  close(in[0]);
  close(out[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    RemoveFolder();
    return false;
  }
  m_pid = pid;
  m_in = in[1];
  m_out = out[0];
  return true;
}

void LoaderProcess::Type(char key) {
  if (m_in < 0) return;
  // The result of write is discarded: on the nonblocking pipe a full buffer loses the key rather
  // than blocking.
  const char line[2] = {key, '\n'};
  (void)!write(m_in, line, sizeof line);
}

void LoaderProcess::EndInput() {
  if (m_in >= 0) close(m_in);
  m_in = -1;
}

void LoaderProcess::Terminate() {
  if (m_pid > 0) kill(m_pid, SIGTERM);
}

long LoaderProcess::ReadOutput(char* buffer, std::size_t capacity) {
  if (m_out < 0) return 0;
  for (;;) {
    // EINTR retries, and EAGAIN means no data yet; zero or any other error counts as the end and
    // closes the descriptor.
    const ssize_t got = read(m_out, buffer, capacity);
    if (got > 0) return static_cast<long>(got);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return -1;
    close(m_out);
    m_out = -1;
    return 0;
  }
}

bool LoaderProcess::Reap(int& status, int& signal) {
  if (m_pid <= 0) return false;
  int wstatus = 0;
  // With WNOHANG this is false while the child still runs, and also when waitpid fails.
  if (waitpid(m_pid, &wstatus, WNOHANG) != m_pid) return false;
  m_pid = -1;
  // An exited child reports its status and signal 0; a killed one reports status 0 and its signal.
  status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 0;
  signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  EndInput();
  RemoveFolder();
  return true;
}

}  // namespace bench
