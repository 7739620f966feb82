// A program run as a child process for end-to-end tests and benchmarks: its standard input a
// pipe the test writes to, its standard output and error one pipe that a thread of its own
// drains all the time (a chatty program never blocks on a full pipe), its environment given.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ChildProcess {
 public:
  // `env`: variables to set (an empty value unsets the variable).
  ChildProcess(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& env) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    m_pid = fork();
    if (m_pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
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
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_reader = std::thread([this, fd = out[0]] { Drain(fd); });
  }
  ~ChildProcess() {
    CloseInput();
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_reader.joinable()) m_reader.join();  // the output ends with the program
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  void Write(const std::string& text) {
    if (m_in >= 0) (void)!write(m_in, text.data(), text.size());
  }
  void CloseInput() {
    if (m_in >= 0) close(m_in);
    m_in = -1;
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
  // `timeoutMs` or was killed by a signal.
  int Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_reaped) {
      int status = 0;
      if (wait4(m_pid, &status, WNOHANG, &m_usage) == m_pid) {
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
  // What the ended program used: processor time and peak resident memory.
  const rusage& Usage() const { return m_usage; }

 private:
  void Drain(int fd) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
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
    close(fd);
  }

  pid_t m_pid = -1;
  int m_in = -1;
  bool m_reaped = false;
  int m_status = -1;
  int m_signal = 0;
  rusage m_usage{};
  mutable std::mutex m_mutex;
  std::condition_variable m_grew;
  std::string m_output;
  bool m_ended = false;
  std::thread m_reader;
};
