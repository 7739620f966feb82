// A system bus that accepts the connection and never answers holds the first keep-awake
// request up for a bounded time only, and the loader works on without the lock.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/linux/keep_awake.h"
#include "scoped_env.h"

namespace {

TEST(SilentSystemBus, KeepAwakeGivesUpWithinItsTimeOut) {
  char dir[] = "/tmp/vkm310-bus-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/system_bus_socket";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);  // connections complete in the backlog; nobody answers

  const std::string bus = "unix:path=" + path;
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str());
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
  close(listener);
  std::filesystem::remove_all(dir);
}

}  // namespace
