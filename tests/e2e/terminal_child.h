// A program run as a child process on a pseudo-terminal of its own, as a technician runs it: in a
// session of its own whose controlling terminal is the slave side, a cooked line with echo and
// Ctrl-C, the slave its standard input, output and error. A thread of the object's own gathers
// what it writes from the master side; the test types there, and sees whether the terminal
// echoes. SIGQUIT leaves no core file.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TerminalChild {
 public:
  // `env`: variables to set (an empty value unsets the variable).
  TerminalChild(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& env) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char path[128];
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, path, sizeof path) != 0)
      return;
    m_pid = fork();
    if (m_pid == 0) {
      setsid();
      const int slave = open(path, O_RDWR);  // the session's controlling terminal
      if (slave < 0) _exit(127);
      termios line{};
      tcgetattr(slave, &line);
      line.c_iflag |= ICRNL;
      line.c_oflag |= OPOST | ONLCR;
      line.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
      line.c_cc[VINTR] = 3;
      line.c_cc[VEOF] = 4;
      tcsetattr(slave, TCSANOW, &line);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      if (slave > STDERR_FILENO) close(slave);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      for (const auto& [name, value] : env) {
        if (value.empty()) {
          unsetenv(name.c_str());
        } else {
          setenv(name.c_str(), value.c_str(), 1);
        }
      }
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    m_reader = std::thread([this] { Drain(); });
  }
  ~TerminalChild() {
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    m_stop = true;  // also when the program never opened its terminal
    if (m_reader.joinable()) m_reader.join();
    if (m_master >= 0) close(m_master);
  }
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  bool Started() const { return m_pid > 0; }
  // The technician types `text` (Ctrl-C is "\x03").
  void Type(const std::string& text) { (void)!write(m_master, text.data(), text.size()); }
  // Whether the terminal echoes what is typed now.
  bool Echoes() const {
    termios line{};
    return tcgetattr(m_master, &line) == 0 && (line.c_lflag & ECHO) != 0;
  }
  // Waits until `text` has appeared in the output (true), or `timeoutMs` has passed or the
  // output has ended without it (false).
  bool WaitFor(const std::string& text, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_grew.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      return m_output.find(text) != std::string::npos || m_ended;
    }) && m_output.find(text) != std::string::npos;
  }
  // Waits for the program to end; its exit status, or -1 when it did not end within
  // `timeoutMs` or was ended by a signal (EndedBy).
  int Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_reaped) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_reaped = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        break;
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      usleep(20'000);
    }
    if (m_reader.joinable()) m_reader.join();
    return m_status;
  }
  // The signal that ended the program once Wait has seen it end; 0 when it exited.
  int EndedBy() const { return m_signal; }
  void Signal(int sig) { kill(m_pid, sig); }
  std::string Output() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
  }

 private:
  // Until the last holder of the slave side has gone (the master's reads then fail with EIO),
  // or the object goes.
  void Drain() {
    char buffer[4096];
    while (!m_stop) {
      pollfd master{m_master, POLLIN, 0};
      if (poll(&master, 1, 100) <= 0) continue;
      const ssize_t n = read(m_master, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard<std::mutex> lock(m_mutex);
      if (n <= 0) {
        m_ended = true;
        m_grew.notify_all();
        break;
      }
      m_output.append(buffer, static_cast<std::size_t>(n));
      m_grew.notify_all();
    }
  }

  int m_master = -1;
  pid_t m_pid = -1;
  bool m_reaped = false;
  int m_status = -1;
  int m_signal = 0;
  mutable std::mutex m_mutex;
  std::condition_variable m_grew;
  std::string m_output;
  bool m_ended = false;
  std::atomic<bool> m_stop{false};
  std::thread m_reader;
};
