#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/power_status.h"
#include "temp_dir.h"

namespace {

using platform::linux_backend::ReadPowerStatus;

// One power supply of a fake sysfs tree: its folder name and attribute files.
struct Supply {
  const char* folder;
  std::vector<std::pair<const char*, const char*>> attributes;
};

struct PowerCase {
  const char* name;
  std::vector<Supply> supplies;
  BYTE acLine;
  BYTE batteryPercent;
};

// Test names show the case name only.
void PrintTo(const PowerCase& c, std::ostream* os) {
  *os << c.name;
}

const Supply kMainsOnline{"AC", {{"type", "Mains\n"}, {"online", "1\n"}}};
const Supply kMainsOffline{"AC", {{"type", "Mains\n"}, {"online", "0\n"}}};
const Supply kUsbOnline{"ucsi-source-psy-USBC000:001", {{"type", "USB\n"}, {"online", "1\n"}}};
const Supply kBattery{"BAT0",
                      {{"type", "Battery\n"}, {"capacity", "57\n"}, {"status", "Discharging\n"}}};
const Supply kMouseBattery{"hidpp_battery_0",
                           {{"type", "Battery\n"}, {"scope", "Device\n"}, {"capacity", "90\n"}}};

class PowerStatusTest : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerStatusTest, AcLineFromSupplies) {
  TempDir root;
  for (const Supply& supply : GetParam().supplies) {
    for (const auto& [file, text] : supply.attributes) {
      root.Write(std::string(supply.folder) + "/" + file, text);
    }
  }
  SYSTEM_POWER_STATUS_EX2 status{};
  status.ACLineStatus = AC_LINE_UNKNOWN;
  ASSERT_TRUE(ReadPowerStatus(root.Path().string(), status));
  EXPECT_EQ(status.ACLineStatus, GetParam().acLine);
  EXPECT_EQ(status.BatteryLifePercent, GetParam().batteryPercent);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, PowerStatusTest,
    ::testing::Values(
        PowerCase{"MainsOnline", {kMainsOnline, kBattery}, AC_LINE_ONLINE, 57},
        PowerCase{"UsbOnline", {kMainsOffline, kUsbOnline, kBattery}, AC_LINE_ONLINE, 57},
        PowerCase{"BatteryAndNoMains", {kMainsOffline, kBattery}, AC_LINE_OFFLINE, 57},
        PowerCase{"BatteryOnly", {kBattery}, AC_LINE_OFFLINE, 57},
        PowerCase{"NoBatteryAtAll", {kMainsOffline}, AC_LINE_ONLINE, 0xFF},
        PowerCase{"NoSuppliesAtAll", {}, AC_LINE_ONLINE, 0xFF},
        // A peripheral's battery does not make the machine a battery-powered one.
        PowerCase{"OnlyADeviceBattery", {kMainsOffline, kMouseBattery}, AC_LINE_ONLINE, 0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PowerStatusUnreadable, FailsWhenTheFolderCannotBeRead) {
  TempDir root;
  root.Write("not-a-folder", "");
  for (const auto& path : {root.Path() / "absent", root.Path() / "not-a-folder"}) {
    SYSTEM_POWER_STATUS_EX2 status{};
    EXPECT_FALSE(ReadPowerStatus(path.string(), status)) << path;
  }
}

}  // namespace
