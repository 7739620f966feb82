// The login manager's shutdown lock, held from the start of an update to its end: against a bus
// of the test's own standing in for the system bus (a fake login manager on it, or none), and
// against a system bus that accepts connections and never answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "fake_login_manager.h"
#include "platform/linux/linux_backend.h"
#include "private_session_bus.h"
#include "scoped_env.h"
#include "silent_bus.h"

namespace {

using platform::linux_backend::LinuxBackend;
using Answer = FakeLoginManager::Answer;

// How long the release of a granted lock may take to reach the fake login manager, in
// milliseconds.
constexpr int kReleaseTimeoutMs = 5000;

// One case: whether a login manager is on the bus, how it answers a lock request, and whether the
// backend is then expected to hold the lock.
struct LockCase {
  const char* name;
  bool manager;  // a login manager is on the bus
  Answer answer;
  bool holding;
};

// Test names show the case name only.
void PrintTo(const LockCase& c, std::ostream* os) {
  *os << c.name;
}

class ShutdownLockTest : public ::testing::TestWithParam<LockCase> {};

// Checks that no lock is held before UpdateStarted, that exactly one shutdown lock is asked for,
// and that it is held and handed back only when the manager grants it.
TEST_P(ShutdownLockTest, HeldFromTheStartOfAnUpdateToItsEnd) {
  if (!PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is not installed";
  const LockCase& c = GetParam();
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  // The private bus stands in for the system bus, where the backend looks for the login manager.
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
  std::optional<FakeLoginManager> manager;
  if (c.manager) {
    manager.emplace(bus.Address(), c.answer);
    ASSERT_TRUE(manager->Serving());
  }

  LinuxBackend machine;
  EXPECT_FALSE(machine.HoldingShutdownLock());
  machine.UpdateStarted();
  EXPECT_EQ(machine.HoldingShutdownLock(), c.holding);
  if (manager) {
    const auto locks = manager->Locks();
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].what, "shutdown");
    EXPECT_EQ(locks[0].who, "vkm310-loader");
    EXPECT_EQ(locks[0].mode, "block");
    EXPECT_FALSE(locks[0].why.empty());
    // Index 0 is the first lock request the manager received; it is held only when the manager
    // granted it.
    EXPECT_EQ(manager->Held(0), c.holding);
  }

  machine.UpdateEnded();
  EXPECT_FALSE(machine.HoldingShutdownLock());
  // Only a granted lock has anything to release; a refused or unasked lock leaves nothing to wait
  // for.
  if (c.holding) {
    EXPECT_TRUE(manager->WaitReleased(0, kReleaseTimeoutMs));
  }
}

// "NoLoginManager" keeps kGrant only to fill the field; with no manager on the bus nothing is
// asked.
INSTANTIATE_TEST_SUITE_P(Platform, ShutdownLockTest,
                         ::testing::Values(LockCase{"Granted", true, Answer::kGrant, true},
                                           LockCase{"Refused", true, Answer::kRefuse, false},
                                           LockCase{"NoLoginManager", false, Answer::kGrant,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

// IdleTimerReset takes an "idle:sleep" lock first (index 0), then the update takes the shutdown
// lock (index 1); ending the update releases index 1 only.
TEST(ShutdownLock, TheSleepLockOutlivesTheUpdate) {
  if (!PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is not installed";
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
  // The session bus address leads nowhere, so the fake login manager on the system bus is the only
  // place a lock can come from.
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vkm310-test-bus");
  FakeLoginManager manager(bus.Address(), Answer::kGrant);
  ASSERT_TRUE(manager.Serving());

  LinuxBackend machine;
  machine.IdleTimerReset();
  machine.UpdateStarted();
  machine.UpdateEnded();
  const auto locks = manager.Locks();
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].what, "idle:sleep");
  EXPECT_EQ(locks[1].what, "shutdown");
  EXPECT_TRUE(manager.WaitReleased(1, kReleaseTimeoutMs));
  EXPECT_TRUE(manager.Held(0));
}

// The silent bus accepts the connection but never replies, so UpdateStarted must give up on its
// own time-out, with no lock held afterwards.
TEST(ShutdownLock, ASilentSystemBusHoldsTheUpdateUpForItsTimeOutOnly) {
  SilentBus bus;
  ASSERT_FALSE(bus.Address().empty());
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
  LinuxBackend machine;
  const auto start = std::chrono::steady_clock::now();
  machine.UpdateStarted();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(machine.HoldingShutdownLock());
  EXPECT_LT(took, std::chrono::seconds(8));  // 5 s for the whole exchange, then the update runs
  machine.UpdateEnded();
}

}  // namespace
