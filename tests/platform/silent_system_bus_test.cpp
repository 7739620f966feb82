// A system bus that accepts the connection and never answers holds the first keep-awake
// request up for a bounded time only, and the loader works on without the lock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/linux/keep_awake.h"
#include "scoped_env.h"
#include "silent_bus.h"

namespace {

TEST(SilentSystemBus, KeepAwakeGivesUpWithinItsTimeOut) {
  SilentBus bus;
  ASSERT_FALSE(bus.Address().empty());
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const auto start = std::chrono::steady_clock::now();
  {
    platform::linux_backend::KeepAwake keepAwake;
    keepAwake.Reset();
    EXPECT_FALSE(keepAwake.Holding());
    keepAwake.Reset();  // asked once only: the second call returns at once
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(8));  // 5 s for the whole exchange, then it goes on
}

}  // namespace
