/*
 * Runs the virtual modem on the master side of a pseudo-terminal in real time, for a loader that
 * opens the slave side through a symlink. Run is the single loop: it advances the modem's clock,
 * writes queued replies as they fall due, and waits in ppoll on the master and on an inotify watch
 * of the slave. Bytes read from the master go to the modem, and its output is queued in m_pending
 * with its start time and speed. WriteDue sends that output paced at its speed, and drops it when
 * the port's speed differs or nobody has the port open. Port opens and closes are counted in
 * m_portOpens and read before line bytes; a close drains the line, drops the output and tells the
 * modem. Open must be called before Run; after Vanish, or after a failed power cycle, the loop
 * only waits for a signal.
 */
#include "sim/pty_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/linux/line_speed.h"
#include "platform/linux/monotonic_time.h"
#include "platform/test/virtual_clock.h"
#include "sim/event_log.h"

namespace sim {
namespace {

// Reads errno when called, so it must come straight after the failing call, before anything else
// can change errno.
std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

PtyModem::PtyModem(const ProgramOptions& options, std::FILE* log, std::FILE* json)
    : m_options(options), m_log(log), m_json(json), m_modem(options.settings) {
  // Every event the modem reports is written to the log through OnEvent.
  m_modem.SetObserver([this](const Event& e) { OnEvent(e); });
}

PtyModem::~PtyModem() {
  Close();
}

std::uint64_t PtyModem::NowUs() const {
  return (platform::linux_backend::MonotonicNs() - m_startNs) / 1000;
}

bool PtyModem::Open(std::string& error) {
  // The time base for NowUs: every time handed to the modem counts microseconds from this call.
  m_startNs = platform::linux_backend::MonotonicNs();
  if (!MakeTerminal(error)) return false;
  if (m_modem.State() == ModemState::kDownloader) {
    Log(FormatNote(NowUs(), "no firmware in the flash: the modem is in its boot downloader"),
        JsonNote(NowUs(), "no_firmware", ""));
  }
  return true;
}

bool PtyModem::MakeTerminal(std::string& error) {
  // For example, comdir "/tmp/x" and port 3 give "/tmp/x/COM3".
  m_linkPath = m_options.comdir + "/COM" + std::to_string(m_options.port);
  struct stat st {};
  // A leftover symlink is removed and made again; a regular file or directory under that name is
  // refused, not deleted.
  if (lstat(m_linkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = m_linkPath + " exists and is not a link";
      return false;
    }
    unlink(m_linkPath.c_str());  // left over from an earlier run
  }

  // Non-blocking, so ReadLine and WriteDue can loop until EAGAIN without stalling the loop.
  m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_master < 0) return error = Errno("posix_openpt"), false;
  char name[128];
  if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
      ptsname_r(m_master, name, sizeof name) != 0) {
    return error = Errno("pseudo-terminal"), false;
  }
  m_slavePath = name;
  // Held open for the life of the program: the loader may close and reopen its port.
  m_slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_slave < 0) return error = Errno("open " + m_slavePath), false;
  termios tio{};
  if (tcgetattr(m_slave, &tio) == 0) {
    // Raw mode passes bytes unchanged, with no echo or line editing; 115200 holds until the loader
    // sets its own speed.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tcsetattr(m_slave, TCSANOW, &tio);
  }
  // Opens and closes of the loader's port; a close must clear the exclusive-use mark the
  // loader set, or its next open would be refused while this side holds the terminal.
  // Without them the port counts as open all the time.
  m_portOpens = 0;
  // The slave opened above is not counted, because the watch is added after it. If the watch
  // cannot be made, m_notify stays -1 and WriteDue never drops replies for a closed port.
  m_notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_notify >= 0 &&
      inotify_add_watch(m_notify, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    close(m_notify);
    m_notify = -1;
  }
  if (symlink(name, m_linkPath.c_str()) != 0) {
    return error = Errno("symlink " + m_linkPath), false;
  }
  return true;
}

void PtyModem::Close() {
  // Each descriptor is set to -1, so Close can run again, as the destructor does after Vanish.
  for (int* fd : {&m_notify, &m_slave, &m_master}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (!m_linkPath.empty()) {
    struct stat st {};
    // The path is removed only while it is still a symlink, so a file put there in the meantime is
    // left alone.
    if (lstat(m_linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(m_linkPath.c_str());
    m_linkPath.clear();
  }
}

std::uint32_t PtyModem::LineBaud() const {
  // On the master side the terminal settings are those of the slave, where the loader set them.
  termios tio{};
  // 0 also when the terminal is closed or its settings cannot be read.
  if (m_master < 0 || tcgetattr(m_master, &tio) != 0) return 0;
  const bool is8n1 =
      (tio.c_cflag & CSIZE) == CS8 && (tio.c_cflag & PARENB) == 0 && (tio.c_cflag & CSTOPB) == 0;
  // A 0 here makes WriteDue drop any reply sent at a non-zero speed.
  return is8n1 ? platform::linux_backend::SpeedOfCode(cfgetospeed(&tio)) : 0;
}

void PtyModem::Log(const std::string& text, const std::string& json) {
  std::fprintf(m_log, "%s\n", text.c_str());
  // Flushed after each line, so the log is complete up to the last event even if the process ends
  // abruptly.
  std::fflush(m_log);
  if (m_json != nullptr) {
    std::fprintf(m_json, "%s\n", json.c_str());
    std::fflush(m_json);
  }
}

void PtyModem::OnEvent(const Event& event) {
  Log(FormatEvent(event), JsonEvent(event));
}

void PtyModem::ReadLine() {
  std::uint8_t buffer[4096];
  // Reads until the master has nothing more to give. Each chunk goes to the modem with the present
  // time and port speed, and the modem's output is queued at once.
  for (;;) {
    const ssize_t n = read(m_master, buffer, sizeof buffer);
    // Any other read error, such as the terminal going away, makes the modem vanish.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      Log(FormatNote(NowUs(), Errno("pseudo-terminal read")),
          JsonNote(NowUs(), "pty_error", std::strerror(errno)));
      return Vanish();
    }
    if (n <= 0) return;
    m_modem.Receive(NowUs(), buffer, static_cast<std::size_t>(n), LineBaud());
    for (Emission& e : m_modem.TakeOutput()) {
      m_pending.push_back(Pending{e.startUs, std::move(e.bytes), e.baud});
    }
    // The modem dropping off the line closes the terminal and removes the link.
    if (m_modem.State() == ModemState::kGone) return Vanish();
  }
}

void PtyModem::ReadPortNotices() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(m_notify, buffer, sizeof buffer);
    if (n <= 0) return;
    // Whether a program opened the port again after the last close read here: the bytes
    // waiting may then be its own.
    bool reopened = false;
    // First pass: reopened ends true only if the last open or close event in this batch is an
    // open, and it holds for every close in the batch. For example, with a close followed by an
    // open, the close does not drain the line.
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) reopened = false;
      if (event->mask & IN_OPEN) reopened = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Taken for each event before LineClosed runs, so a close note still tells whether a
      // download was under way.
      const bool inDownloader = m_modem.State() == ModemState::kDownloader;
      if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
        // Never below 0, whatever order the closes arrive in.
        m_portOpens = std::max(0, m_portOpens - 1);
        // What the program wrote before it closed the port reached the modem; the replies go
        // to nobody, and must not wait in the line for the next program to open it.
        if (m_master >= 0 && !reopened) ReadLine();
        if (m_slave >= 0) ioctl(m_slave, TIOCNXCL);
        DropOutput();
        m_modem.LineClosed();
        const char* text =
            inDownloader ? "download cut short, the modem stays in its boot downloader" : "";
        Log(FormatNote(NowUs(), std::string("port closed") + (inDownloader ? ": " : "") + text),
            JsonNote(NowUs(), "port_closed", text));
      } else if (event->mask & IN_OPEN) {
        ++m_portOpens;
        const char* text = inDownloader ? "the modem in its boot downloader" : "";
        Log(FormatNote(NowUs(), std::string("port opened") + (inDownloader ? ", " : "") + text),
            JsonNote(NowUs(), "port_opened", text));
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

std::uint64_t PtyModem::WriteDue(bool& blocked) {
  blocked = false;
  // Skipped when there is no watch, so replies are then always kept.
  if (m_notify >= 0 && m_portOpens == 0 && !m_pending.empty()) {
    // Nobody has the port open: what the modem sends goes nowhere.
    const std::uint64_t now = NowUs();
    for (const Pending& p : m_pending) {
      const std::string text =
          "reply of " + std::to_string(p.bytes.size() - p.sent) + " bytes lost: the port is closed";
      Log(FormatNote(now, text), JsonNote(now, "reply_lost", text));
    }
    m_pending.clear();
  }
  while (!m_pending.empty()) {
    Pending& p = m_pending.front();
    const std::uint64_t now = NowUs();
    // Not yet started: the caller wakes at its start time.
    if (now < p.startUs) return p.startUs;
    // The speed is checked only before the first byte; a reply already begun goes on even if the
    // loader changes speed.
    if (p.sent == 0) {
      const std::uint32_t baud = LineBaud();
      if (baud != p.baud) {  // the loader listens at another speed: garbage, lost
        char text[96];
        std::snprintf(text, sizeof text, "reply of %zu bytes lost: port at %u baud, sent at %u",
                      p.bytes.size(), baud, p.baud);
        Log(FormatNote(now, text), JsonNote(now, "reply_lost", text));
        m_pending.pop_front();
        continue;
      }
    }
    std::size_t due = p.bytes.size();
    if (m_options.pacing) {
      // Ten bits a byte (start, 8 data, stop) at p.baud; the 1 makes the first byte due at
      // startUs. For example, at 115200 baud and 1000 µs in, 1 + 1000*115200/10,000,000 = 1 + 11 =
      // 12 bytes are due.
      due = std::min<std::size_t>(due, 1 + (now - p.startUs) * p.baud / 10'000'000u);
    }
    if (due > p.sent) {
      // A short write leaves the rest for a later call.
      const ssize_t n = write(m_master, p.bytes.data() + p.sent, due - p.sent);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) {
          // The master cannot take more yet: Run then also polls for POLLOUT and calls again when
          // it can.
          blocked = true;
          return UINT64_MAX;
        }
        m_pending.clear();  // the terminal is gone
        return UINT64_MAX;
      }
      p.sent += static_cast<std::size_t>(n);
    }
    if (p.sent == p.bytes.size()) {
      m_pending.pop_front();
      continue;
    }
    // Partly sent: the next wake time is computed by LineTimeUs from the bytes sent so far at this
    // speed.
    return p.startUs + platform::test::LineTimeUs(p.sent, p.baud);
  }
  return UINT64_MAX;
}

void PtyModem::DropOutput() {
  m_pending.clear();
  // TCIFLUSH on the slave discards what the master wrote and the loader has not read.
  if (m_slave >= 0) tcflush(m_slave, TCIFLUSH);
}

void PtyModem::PowerCycle() {
  // After Vanish the master is -1: a new terminal and link are made before the power cycle.
  if (m_master < 0) {  // dropped off the line: plugged in again
    std::string error;
    if (!MakeTerminal(error)) {
      Log(FormatNote(NowUs(), "power cycle: " + error), JsonNote(NowUs(), "pty_error", error));
      // On failure nothing is left open, and the modem is not power cycled.
      Close();
      return;
    }
    Log(FormatNote(NowUs(), "pseudo-terminal made again: " + m_linkPath + " -> " + m_slavePath),
        JsonNote(NowUs(), "pty_opened", m_linkPath));
  }
  DropOutput();
  m_modem.PowerCycle(NowUs());
}

void PtyModem::Vanish() {
  m_pending.clear();
  // Copied because Close clears m_linkPath.
  const std::string link = m_linkPath;
  Close();
  m_linkPath.clear();
  Log(FormatNote(NowUs(), "pseudo-terminal closed, " + link + " removed"),
      JsonNote(NowUs(), "pty_closed", link));
}

void PtyModem::Run(const volatile std::sig_atomic_t& stop, volatile std::sig_atomic_t& powerCycle,
                   const sigset_t& waitMask) {
  while (!stop) {
    // Cleared before PowerCycle, so a signal arriving during it causes one more cycle.
    if (powerCycle) {
      powerCycle = 0;
      PowerCycle();
    }
    std::uint64_t wakeUs = UINT64_MAX;
    bool blocked = false;
    // With no terminal, no time is advanced and wakeUs stays UINT64_MAX, so ppoll waits with no
    // timeout.
    if (m_master >= 0) {
      m_modem.Advance(NowUs());
      wakeUs = WriteDue(blocked);
      std::uint64_t eventUs = 0;
      if (m_modem.NextEventUs(eventUs)) wakeUs = std::min(wakeUs, eventUs);
    }

    // ppoll ignores a descriptor of -1, so this holds while either one is closed.
    pollfd fds[2] = {{m_master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                     {m_notify, POLLIN, 0}};
    timespec timeout{};
    timespec* wait = nullptr;
    if (wakeUs != UINT64_MAX) {
      const std::uint64_t now = NowUs();
      // A wake time already past gives a zero timeout, and ppoll returns at once.
      const std::uint64_t us = wakeUs > now ? wakeUs - now : 0;
      timeout.tv_sec = static_cast<time_t>(us / 1'000'000);
      timeout.tv_nsec = static_cast<long>(us % 1'000'000 * 1000);
      wait = &timeout;
    }
    // waitMask unblocks the stop and power-cycle signals only during the wait, so a signal that
    // arrives after the flags are checked still ends the wait instead of being missed.
    const int ready = ppoll(fds, 2, wait, &waitMask);
    // Both return to the top, where the flags are checked and due writes are made.
    if (ready <= 0) continue;  // time-out, or a signal
    // The port's opens and closes first: they came before the bytes written after them.
    if (m_notify >= 0) ReadPortNotices();
    if (m_master >= 0 && (fds[0].revents & POLLIN)) ReadLine();
  }
}

std::string PtyModem::Summary() const {
  return sim::Summary(m_modem, m_options.expectImage);
}

}  // namespace sim
