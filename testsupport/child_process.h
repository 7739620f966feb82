// A program run as a child process for end-to-end tests and benchmarks, its environment given:
// its standard input, output and error on pipes or on a terminal of its own (Console). A thread
// of its own drains the output all the time (a chatty program never blocks on a full pipe).
// The program starts with SIGPIPE's default action, as from a shell, whatever this process
// does with it.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

// Where the child's standard input, output and error go.
enum class Console {
  kPipes,        // a pipe the test writes to, and one pipe for both outputs
  kTerminal,     // a pseudo-terminal of its own, as a technician runs it: in a session of its own
                 // whose controlling terminal is the slave side, a cooked line with echo and
                 // Ctrl-C; the test types on the master side and sees whether the terminal
                 // echoes. SIGQUIT leaves no core file.
  kOutputApart,  // a pipe the test writes to, one for the standard output that the test may
                 // close while the program runs (`| tee log` with tee ended: CloseOutput), and
                 // one for the standard error (ErrorOutput)
};

class ChildProcess {
 public:
  // `env`: variables to set (an empty value unsets the variable).
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               Console console = Console::kPipes) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    char slavePath[128] = "";
    if (console != Console::kTerminal) {
      const bool apart = console == Console::kOutputApart;
      if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
          (apart && pipe2(err, O_CLOEXEC) != 0)) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
          if (fd >= 0) close(fd);
        return;
      }
    } else {
      m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
          ptsname_r(m_master, slavePath, sizeof slavePath) != 0)
        return;
    }
    m_pid = fork();
    if (m_pid == 0) {
      signal(SIGPIPE, SIG_DFL);
      if (console != Console::kTerminal) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1] >= 0 ? err[1] : out[1], STDERR_FILENO);
      } else {
        OpenTerminal(slavePath);
      }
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
    if (console != Console::kTerminal) {
      close(in[0]);
      close(out[1]);
      if (err[1] >= 0) close(err[1]);
      m_in = in[1];
      m_out = out[0];
      m_err = err[0];
    } else {
      m_in = m_master;
      m_out = m_master;
    }
    m_reader = std::thread([this] { Drain(); });
  }
  ~ChildProcess() {
    CloseInput();
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    m_stop = true;  // also when a terminal was never opened by the program
    if (m_reader.joinable()) m_reader.join();
    if (m_out >= 0 && m_out != m_master) close(m_out);
    if (m_err >= 0) close(m_err);
    if (m_master >= 0) close(m_master);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  // Writes to its input; on a terminal, types (Ctrl-C is "\x03").
  void Write(const std::string& text) {
    if (m_in >= 0) (void)!write(m_in, text.data(), text.size());
  }
  // Ends its input: the pipe closed (a terminal stays as it is).
  void CloseInput() {
    if (m_in < 0 || m_in == m_master) return;
    close(m_in);
    m_in = -1;
  }
  // With Console::kOutputApart: stops reading its standard output and closes the pipe's read
  // end, so that its writes there fail from now on; returns once the pipe is closed (or the
  // output had ended before).
  void CloseOutput() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closeOutput = true;
    m_grew.wait(lock, [&] { return m_ended; });
  }
  // On a terminal: whether it echoes what is typed now.
  bool Echoes() const {
    termios line{};
    return m_master >= 0 && tcgetattr(m_master, &line) == 0 && (line.c_lflag & ECHO) != 0;
  }
  // Waits until `text` has appeared in the output after its first `from` characters (true), or
  // `timeoutMs` has passed or the output has ended without it (false).
  bool WaitFor(const std::string& text, int timeoutMs, std::size_t from = 0) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_grew.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      return m_output.find(text, from) != std::string::npos || m_ended;
    }) && m_output.find(text, from) != std::string::npos;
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
  // Whether Wait has seen the program end.
  bool Ended() const { return m_reaped; }
  // Its process id while it has not been seen to end (for /proc/<pid>); -1 once it has.
  pid_t Pid() const { return m_reaped ? -1 : m_pid; }
  // The signal that ended the program once Wait has seen it end; 0 when it exited.
  int EndedBy() const { return m_signal; }
  // Sends `sig`, while the program has not been seen to end (its process id may be another's
  // once it is reaped).
  void Signal(int sig) {
    if (m_pid > 0 && !m_reaped) kill(m_pid, sig);
  }
  std::string Output() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
  }
  // With Console::kOutputApart: what it wrote to its standard error.
  std::string ErrorOutput() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
  }
  // What the ended program used: processor time and peak resident memory.
  const rusage& Usage() const { return m_usage; }

 private:
  // The child, before it runs the program: a session of its own on the terminal at `path`.
  static void OpenTerminal(const char* path) {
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
  }

  // Until the output ends (the pipe's end of file; on a terminal, the last holder of its slave
  // side gone, when the master's reads fail with EIO) and so does a standard error of its own,
  // or the object goes. The standard output is closed here when the test asks for it.
  void Drain() {
    bool outputOpen = true;
    bool errorsOpen = m_err >= 0;
    while (!m_stop && (outputOpen || errorsOpen)) {
      if (outputOpen && m_closeOutput) {
        std::lock_guard<std::mutex> lock(m_mutex);
        close(m_out);
        m_out = -1;
        outputOpen = false;
        m_ended = true;
        m_grew.notify_all();
        continue;
      }
      pollfd watched[2] = {{outputOpen ? m_out : -1, POLLIN, 0},
                           {errorsOpen ? m_err : -1, POLLIN, 0}};
      if (poll(watched, 2, 100) <= 0) continue;
      if (watched[0].revents != 0 && !Take(m_out, m_output)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        outputOpen = false;
        m_ended = true;
        m_grew.notify_all();
      }
      if (watched[1].revents != 0 && !Take(m_err, m_errors)) errorsOpen = false;
    }
  }
  // Reads what has arrived on `fd` into `into`; false once it has ended.
  bool Take(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    into.append(buffer, static_cast<std::size_t>(n));
    m_grew.notify_all();
    return true;
  }

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;     // what the reader drains
  int m_err = -1;     // the standard error, with Console::kOutputApart
  int m_master = -1;  // the terminal's master side, on a terminal
  bool m_reaped = false;
  int m_status = -1;
  int m_signal = 0;
  rusage m_usage{};
  mutable std::mutex m_mutex;
  std::condition_variable m_grew;
  std::string m_output;
  std::string m_errors;
  bool m_ended = false;
  std::atomic<bool> m_closeOutput{false};
  std::atomic<bool> m_stop{false};
  std::thread m_reader;
};
