/*
 * Runs a dbus-daemon of the test's own and learns its address. The constructor writes a bus
 * configuration into the object's temporary folder, starts the daemon with its standard output on
 * a pipe, and takes the first line it prints as the address. The destructor sends SIGTERM and
 * waits for the daemon to exit. Installed() only searches PATH and is also called on its own to
 * skip tests.
 */
#include "private_session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

// Handed to posix_spawnp so that the daemon inherits the test's environment.
extern char** environ;

namespace {

constexpr const char* kDaemon = "dbus-daemon";
// How long the daemon may take to print its address, in milliseconds.
constexpr int kStartTimeoutMs = 5000;

// Anyone on the bus may own any name and call anything: the bus serves one test.
constexpr std::string_view kConfigHead =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\"/>\n"
    "    <allow receive_sender=\"*\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n";

}  // namespace

// Walks PATH entry by entry, skipping empty ones; for "/usr/bin::/bin" it tries
// /usr/bin/dbus-daemon, then /bin/dbus-daemon, and stops at the first that can be executed.
bool PrivateSessionBus::Installed() {
  const char* path = getenv("PATH");
  if (path == nullptr) return false;
  std::string_view folders(path);
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (!folder.empty()) {
      const std::string candidate = std::string(folder) + "/" + kDaemon;
      if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    // The last entry has no colon after it, so the walk ends here.
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return false;
}

PrivateSessionBus::PrivateSessionBus() {
  // Without a folder or a daemon, Address() stays empty and m_pid stays -1, so the destructor has
  // nothing to stop.
  if (m_folder.Path().empty() || !Installed()) return;
  const std::string socket = (m_folder.Path() / "bus").string();
  const std::string config = (m_folder.Path() / "bus.conf").string();
  m_folder.Write("bus.conf", std::string(kConfigHead) + "  <listen>unix:path=" + socket +
                                 "</listen>\n</busconfig>\n");

  int out[2];
  // Both ends are close-on-exec; the dup2 below gives the child a stdout without that flag, so
  // only the write end as stdout survives the exec.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The daemon's complaints about its surroundings (resource limits) are of no interest.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string configArgument = "--config-file=" + config;
  char* argv[] = {const_cast<char*>(kDaemon),
                  const_cast<char*>(configArgument.c_str()),
                  const_cast<char*>("--nofork"),
                  const_cast<char*>("--nopidfile"),
                  const_cast<char*>("--print-address=1"),
                  nullptr};
  const int spawned = posix_spawnp(&m_pid, kDaemon, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read() returns 0 once the daemon exits without
  // printing.
  close(out[1]);
  if (spawned != 0) {
    // Keeps the destructor from signalling any process after a failed spawn.
    m_pid = -1;
    close(out[0]);
    return;
  }

  // The daemon prints its address once it listens.
  std::string line;
  char buffer[256];
  // Reads until a newline arrives, 4096 bytes pile up, 5 s pass with nothing to read, or the pipe
  // ends; a poll interrupted by a signal is retried.
  while (line.find('\n') == std::string::npos && line.size() < 4096) {
    pollfd fd{out[0], POLLIN, 0};
    const int ready = poll(&fd, 1, kStartTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  const std::size_t end = line.find('\n');
  // An empty first line or no newline leaves the address empty; a daemon that was started is still
  // stopped by the destructor.
  if (end != std::string::npos && end > 0) m_address = line.substr(0, end);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  // Retried on EINTR so that the daemon is reaped and not left as a zombie.
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
}
