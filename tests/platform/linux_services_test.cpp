// The Linux backend's services that need no device: threads, keep-awake without a bus, beeps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/linux/keep_awake.h"
#include "platform/linux/linux_backend.h"
#include "scoped_env.h"

namespace {

using platform::linux_backend::KeepAwake;
using platform::linux_backend::LinuxBackend;

// Shared with the routine for the life of the process: the routine may outlive the test.
std::atomic<bool> g_gateOpen{false};
std::atomic<DWORD> g_routineResult{0};

DWORD WaitForGate(void* parameter) {
  while (!g_gateOpen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_routineResult = *static_cast<const DWORD*>(parameter);
  return 0;
}

TEST(LinuxThreads, RoutineRunsOnAndClosingItsHandleDoesNotWaitForIt) {
  LinuxBackend backend;
  static const DWORD kValue = 7;
  auto handle = backend.StartThread(&WaitForGate, const_cast<DWORD*>(&kValue));
  ASSERT_NE(handle, nullptr);
  handle.reset();  // would hang here if closing joined the thread
  g_gateOpen = true;
  for (int i = 0; i < 5000 && g_routineResult == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(g_routineResult, kValue);
}

TEST(LinuxKeepAwake, WithoutABusDoesNothingAndGoesOn) {
  // No system bus at that address, and nothing that leads to a session bus.
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vkm310-test-bus");
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  KeepAwake keepAwake;
  keepAwake.Reset();
  keepAwake.Reset();
  EXPECT_FALSE(keepAwake.Holding());
  EXPECT_FALSE(keepAwake.Inhibiting());
}

TEST(LinuxBeeps, GoToTheSinkWhileOneIsSet) {
  LinuxBackend backend;
  std::vector<UINT> heard;
  backend.SetBeepSink([&heard](UINT type) { heard.push_back(type); });
  backend.Beep(MB_ICONEXCLAMATION);
  backend.Beep(kSimpleBeep);
  backend.SetBeepSink(nullptr);
  backend.Beep(MB_OK);  // to the terminal bell, if any
  EXPECT_EQ(heard, (std::vector<UINT>{MB_ICONEXCLAMATION, kSimpleBeep}));
}

}  // namespace
