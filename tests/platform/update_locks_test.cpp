// The login manager's shutdown and lid switch locks, held from the start of an update to its
// end (platform::UpdateGuard on the Linux machine): against a bus of the test's own standing in
// for the system bus (a fake login manager on it, or none), and against a system bus that
// accepts connections and never answers. A lock the manager refuses leaves the other held, and
// the update runs without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_login_manager.h"
#include "platform/linux/linux_backend.h"
#include "platform/update_guard.h"
#include "private_session_bus.h"
#include "scoped_env.h"
#include "silent_bus.h"

namespace {

using platform::linux_backend::LinuxBackend;
using Answer = FakeLoginManager::Answer;

constexpr int kReleaseTimeoutMs = 5000;
constexpr const char* kShutdown = "shutdown";
constexpr const char* kLid = "handle-lid-switch";

// The Linux machine installed for the services while the object lives.
class InstalledMachine {
 public:
  InstalledMachine() { platform::Install(&machine); }
  ~InstalledMachine() { platform::Install(nullptr); }
  LinuxBackend machine;
};

struct LockCase {
  const char* name;
  bool manager;          // a login manager is on the bus
  Answer answer;         // what it answers
  const char* refused;   // what it refuses whatever its answer (nullptr: nothing)
  bool holdingShutdown;  // during the update
  bool holdingLid;
};

void PrintTo(const LockCase& c, std::ostream* os) {
  *os << c.name;
}

// The index of the lock asked for against `what`; -1 when none was.
int IndexOf(const std::vector<FakeLoginManager::Lock>& locks, const std::string& what) {
  for (std::size_t i = 0; i < locks.size(); ++i)
    if (locks[i].what == what) return static_cast<int>(i);
  return -1;
}

class UpdateLocksTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(UpdateLocksTest, HeldFromTheStartOfAnUpdateToItsEnd) {
  if (!PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is not installed";
  const LockCase& c = GetParam();
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
  std::optional<FakeLoginManager> manager;
  if (c.manager) {
    manager.emplace(bus.Address(), c.answer);
    if (c.refused != nullptr) manager->Refuse(c.refused);
    ASSERT_TRUE(manager->Serving());
  }

  InstalledMachine installed;
  LinuxBackend& machine = installed.machine;
  EXPECT_FALSE(machine.HoldingShutdownLock());
  EXPECT_FALSE(machine.HoldingLidLock());
  int shutdown = -1;
  int lid = -1;
  {
    const platform::UpdateGuard update;
    EXPECT_EQ(machine.HoldingShutdownLock(), c.holdingShutdown);
    EXPECT_EQ(machine.HoldingLidLock(), c.holdingLid);
    if (manager) {
      // Each asked for by a call of its own, in block mode, whatever became of the other.
      const auto locks = manager->Locks();
      ASSERT_EQ(locks.size(), 2u);
      shutdown = IndexOf(locks, kShutdown);
      lid = IndexOf(locks, kLid);
      ASSERT_GE(shutdown, 0);
      ASSERT_GE(lid, 0);
      for (const auto& lock : locks) {
        EXPECT_EQ(lock.who, "vkm310-loader") << lock.what;
        EXPECT_EQ(lock.mode, "block") << lock.what;
        EXPECT_FALSE(lock.why.empty()) << lock.what;
      }
      EXPECT_EQ(manager->Held(shutdown), c.holdingShutdown);
      EXPECT_EQ(manager->Held(lid), c.holdingLid);
    }
  }

  EXPECT_FALSE(machine.HoldingShutdownLock());
  EXPECT_FALSE(machine.HoldingLidLock());
  if (c.holdingShutdown) {
    EXPECT_TRUE(manager->WaitReleased(shutdown, kReleaseTimeoutMs));
  }
  if (c.holdingLid) {
    EXPECT_TRUE(manager->WaitReleased(lid, kReleaseTimeoutMs));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Platform, UpdateLocksTest,
    ::testing::Values(LockCase{"Granted", true, Answer::kGrant, nullptr, true, true},
                      LockCase{"Refused", true, Answer::kRefuse, nullptr, false, false},
                      LockCase{"LidRefused", true, Answer::kGrant, kLid, true, false},
                      LockCase{"ShutdownRefused", true, Answer::kGrant, kShutdown, false, true},
                      LockCase{"NoLoginManager", false, Answer::kGrant, nullptr, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateLocks, TheSleepLockOutlivesTheUpdate) {
  if (!PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is not installed";
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vkm310-test-bus");
  FakeLoginManager manager(bus.Address(), Answer::kGrant);
  ASSERT_TRUE(manager.Serving());

  LinuxBackend machine;
  machine.IdleTimerReset();
  machine.UpdateStarted();
  machine.UpdateEnded();
  const auto locks = manager.Locks();
  ASSERT_EQ(locks.size(), 3u);
  EXPECT_EQ(locks[0].what, "idle:sleep");
  for (const char* what : {kShutdown, kLid}) {
    const int index = IndexOf(locks, what);
    ASSERT_GE(index, 1) << what;
    EXPECT_TRUE(manager.WaitReleased(index, kReleaseTimeoutMs)) << what;
  }
  EXPECT_TRUE(manager.Held(0));
}

TEST(UpdateLocks, ASilentSystemBusHoldsTheUpdateUpForItsTimeOutOnly) {
  SilentBus bus;
  ASSERT_FALSE(bus.Address().empty());
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
  LinuxBackend machine;
  const auto start = std::chrono::steady_clock::now();
  machine.UpdateStarted();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(machine.HoldingShutdownLock());
  EXPECT_FALSE(machine.HoldingLidLock());
  EXPECT_LT(took, std::chrono::seconds(8));  // 5 s for the whole exchange, then the update runs
  machine.UpdateEnded();
}

}  // namespace
