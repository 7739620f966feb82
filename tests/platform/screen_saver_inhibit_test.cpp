// The keep-awake's screen saver inhibit, against a session bus of the test's own with a fake
// screen saver on it (or none).
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <optional>
#include <ostream>
#include <string>

#include "fake_screen_saver.h"
#include "platform/linux/keep_awake.h"
#include "private_session_bus.h"
#include "scoped_env.h"

namespace {

using platform::linux_backend::KeepAwake;
using Answer = FakeScreenSaver::Answer;

constexpr const char* kFullPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kShortPath = "/ScreenSaver";
// How long the fake service's calls may take to arrive, in milliseconds.
constexpr int kArrivalTimeoutMs = 5000;

// True while the connection with that unique name is on the bus at `address`.
bool OnTheBus(const std::string& address, const std::string& name) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return false;
  bool has = false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int answer = 0;
  if (sd_bus_set_address(bus, address.c_str()) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 &&
      sd_bus_start(bus) >= 0 &&
      sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                         name.c_str()) >= 0 &&
      sd_bus_message_read(reply, "b", &answer) >= 0) {
    has = answer != 0;
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return has;
}

struct InhibitCase {
  const char* name;
  bool service;      // a screen saver is on the bus
  const char* path;  // where it serves
  Answer answer;
  bool inhibiting;
};

// Test names show the case name only.
void PrintTo(const InhibitCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenSaverInhibitTest : public ::testing::TestWithParam<InhibitCase> {};

TEST_P(ScreenSaverInhibitTest, HeldWhileTheObjectLivesAndHandedBack) {
  if (!PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is not installed";
  const InhibitCase& c = GetParam();
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vkm310-test-bus");
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str());
  std::optional<FakeScreenSaver> saver;
  if (c.service) {
    saver.emplace(bus.Address(), c.path, c.answer);
    ASSERT_TRUE(saver->Serving());
  }

  {
    KeepAwake keepAwake;
    keepAwake.Reset();
    keepAwake.Reset();
    EXPECT_FALSE(keepAwake.Holding());
    EXPECT_EQ(keepAwake.Inhibiting(), c.inhibiting);
    if (!saver) return;
    // Asked once, however often the idle timer is reset; a refusal is not asked again
    // elsewhere.
    const auto calls = saver->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "Inhibit");
    EXPECT_EQ(calls[0].path, c.path);
    EXPECT_EQ(calls[0].application, "vkm310-loader");
    // The inhibit lasts while the connection that asked for it is open.
    if (c.inhibiting) {
      EXPECT_TRUE(OnTheBus(bus.Address(), calls[0].sender));
    }
  }
  if (!c.inhibiting) return;

  const auto calls = saver->WaitForCalls(2, kArrivalTimeoutMs);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].method, "UnInhibit");
  EXPECT_EQ(calls[1].path, c.path);
  EXPECT_EQ(calls[1].sender, calls[0].sender);
  EXPECT_EQ(calls[1].cookie, calls[0].cookie);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, ScreenSaverInhibitTest,
    ::testing::Values(InhibitCase{"GrantedAtTheFullPath", true, kFullPath, Answer::kGrant, true},
                      // Some desktops serve the short path alone.
                      InhibitCase{"GrantedAtTheShortPath", true, kShortPath, Answer::kGrant, true},
                      InhibitCase{"Refused", true, kFullPath, Answer::kRefuse, false},
                      InhibitCase{"NoScreenSaver", false, kFullPath, Answer::kGrant, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
