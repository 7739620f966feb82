#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>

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

// Where the supplies are listed: a folder holding them, or nothing at that path at all.
enum class Root { kFolder, kAbsent };

struct PowerCase {
  const char* name;
  Root root;
  std::vector<Supply> supplies;
  BYTE acLine;
  BYTE batteryFlag;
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

// The battery flag of a machine without batteries, and the charge it reports.
constexpr BYTE kNoBattery = 0x80;
constexpr BYTE kUnknownPercent = 0xFF;
// The flag of a battery charged between a third and two thirds.
constexpr BYTE kBatteryMiddle = 0;

class PowerStatusTest : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerStatusTest, AcLineFromSupplies) {
  TempDir temp;
  const std::filesystem::path root = temp.Path() / "power_supply";
  if (GetParam().root == Root::kFolder) std::filesystem::create_directory(root);
  for (const Supply& supply : GetParam().supplies) {
    for (const auto& [file, text] : supply.attributes) {
      temp.Write(std::string("power_supply/") + supply.folder + "/" + file, text);
    }
  }
  SYSTEM_POWER_STATUS_EX2 status{};
  status.ACLineStatus = AC_LINE_UNKNOWN;
  ASSERT_TRUE(ReadPowerStatus(root.string(), status));
  EXPECT_EQ(status.ACLineStatus, GetParam().acLine);
  EXPECT_EQ(status.BatteryFlag, GetParam().batteryFlag);
  EXPECT_EQ(status.BatteryLifePercent, GetParam().batteryPercent);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, PowerStatusTest,
    ::testing::Values(
        PowerCase{"MainsOnline",
                  Root::kFolder,
                  {kMainsOnline, kBattery},
                  AC_LINE_ONLINE,
                  kBatteryMiddle,
                  57},
        PowerCase{"UsbOnline",
                  Root::kFolder,
                  {kMainsOffline, kUsbOnline, kBattery},
                  AC_LINE_ONLINE,
                  kBatteryMiddle,
                  57},
        PowerCase{"BatteryAndNoMains",
                  Root::kFolder,
                  {kMainsOffline, kBattery},
                  AC_LINE_OFFLINE,
                  kBatteryMiddle,
                  57},
        PowerCase{"BatteryOnly", Root::kFolder, {kBattery}, AC_LINE_OFFLINE, kBatteryMiddle, 57},
        PowerCase{"NoBatteryAtAll",
                  Root::kFolder,
                  {kMainsOffline},
                  AC_LINE_ONLINE,
                  kNoBattery,
                  kUnknownPercent},
        // A desktop: the folder is there with nothing in it.
        PowerCase{"EmptyFolder", Root::kFolder, {}, AC_LINE_ONLINE, kNoBattery, kUnknownPercent},
        // A container: no folder at all.
        PowerCase{"NoFolder", Root::kAbsent, {}, AC_LINE_ONLINE, kNoBattery, kUnknownPercent},
        // A peripheral's battery does not make the machine a battery-powered one.
        PowerCase{"OnlyADeviceBattery",
                  Root::kFolder,
                  {kMainsOffline, kMouseBattery},
                  AC_LINE_ONLINE,
                  kNoBattery,
                  kUnknownPercent}),
    [](const auto& info) { return std::string(info.param.name); });

// Ways for the folder to be there and yet not readable.
enum class Unreadable { kRegularFile, kUnderARegularFile, kNoPermission };

struct UnreadableCase {
  const char* name;
  Unreadable kind;
};

// Test names show the case name only.
void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

class PowerStatusUnreadableTest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(PowerStatusUnreadableTest, QueryFails) {
  namespace fs = std::filesystem;
  TempDir temp;
  fs::path root = temp.Path() / "power_supply";
  switch (GetParam().kind) {
    case Unreadable::kRegularFile:
      temp.Write("power_supply", "");
      break;
    case Unreadable::kUnderARegularFile:
      temp.Write("class", "");
      root = temp.Path() / "class" / "power_supply";
      break;
    case Unreadable::kNoPermission:
      temp.Write("power_supply/AC/type", "Mains\n");
      fs::permissions(root, fs::perms::none);
      break;
  }
  if (GetParam().kind == Unreadable::kNoPermission) {
    // A privileged process reads the folder whatever its permissions say.
    DIR* folder = opendir(root.c_str());
    if (folder != nullptr) {
      closedir(folder);
      fs::permissions(root, fs::perms::owner_all);
      GTEST_SKIP() << "permissions do not keep this process out";
    }
  }
  SYSTEM_POWER_STATUS_EX2 status{};
  const bool result = ReadPowerStatus(root.string(), status);
  // Let the temporary folder be removed.
  std::error_code ignored;
  fs::permissions(root, fs::perms::owner_all, ignored);
  EXPECT_FALSE(result);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, PowerStatusUnreadableTest,
    ::testing::Values(UnreadableCase{"RegularFileAtTheRoot", Unreadable::kRegularFile},
                      UnreadableCase{"UnderARegularFile", Unreadable::kUnderARegularFile},
                      UnreadableCase{"FolderWithoutPermissions", Unreadable::kNoPermission}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
