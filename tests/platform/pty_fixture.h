// The loader's link on the Linux backend, with a pseudo-terminal behind "COM5:" whose far end
// (the master side) a test drives from a thread of its own, in real time.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "link/modem_link.h"
#include "platform/backend.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/pseudo_terminal.h"
#include "temp_dir.h"

class PtyTest : public ::testing::Test {
 protected:
  PtyTest() : pty(platform::linux_backend::PseudoTerminal::Open()) {
    // Only COM5 exists: COM1 to COM4 have no entry.
    setenv("VKM310_COMDIR", ports.Path().c_str(), 1);
    if (pty) std::filesystem::create_symlink(pty->SlavePath(), ports.Path() / "COM5");
    platform::Install(&backend);
  }
  ~PtyTest() override {
    if (farEnd.joinable()) farEnd.join();
    link.ClosePort();
    platform::Install(nullptr);
    unsetenv("VKM310_COMDIR");
  }
  void SetUp() override { ASSERT_NE(pty, nullptr); }

  // Far end: what arrives on the master within `timeoutMs`, up to and including `until`.
  std::string ReadUntil(const std::string& until, int timeoutMs) {
    std::string text;
    const std::int64_t deadline = NowMs() + timeoutMs;
    while (text.find(until) == std::string::npos) {
      const std::int64_t left = deadline - NowMs();
      if (left <= 0) break;
      pollfd fd{pty->Master(), POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(pty->Master(), buffer, sizeof buffer);
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }
  // Far end: sends `text` at once (gapMs 0) or one byte every `gapMs`, on a fixed schedule so
  // that the gaps do not drift.
  void Send(const std::string& text, int gapMs) {
    if (gapMs == 0) {
      ASSERT_EQ(write(pty->Master(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
      return;
    }
    // Where allowed, the pacing thread runs ahead of ordinary work, so that a busy machine
    // does not stretch the gaps into the quiet time that ends a read.
    sched_param priority{};
    priority.sched_priority = 1;
    (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    for (char c : text) {
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
      }
      ASSERT_EQ(write(pty->Master(), &c, 1), 1);
      at.tv_nsec += gapMs * 1000000L;
      at.tv_sec += at.tv_nsec / 1000000000L;
      at.tv_nsec %= 1000000000L;
    }
  }
  static std::int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  }

  TempDir ports;
  std::unique_ptr<platform::linux_backend::PseudoTerminal> pty;
  platform::linux_backend::LinuxBackend backend;
  CModemLink link;
  std::thread farEnd;
};
