#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/port_names.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

using platform::linux_backend::ComPortNumber;
using platform::linux_backend::PortPath;

struct NameCase {
  const char* name;
  std::wstring portName;
  int number;
};

// Test names show the case name only.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class ComPortNumberTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ComPortNumberTest, ReadsTheNumber) {
  EXPECT_EQ(ComPortNumber(GetParam().portName), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, ComPortNumberTest,
    ::testing::Values(NameCase{"One", L"COM1:", 1}, NameCase{"Nine", L"COM9:", 9},
                      NameCase{"TwoDigits", L"COM12:", 12}, NameCase{"Zero", L"COM0:", 0},
                      NameCase{"LeadingZero", L"COM01:", 0}, NameCase{"NoColon", L"COM1", 0},
                      NameCase{"NoNumber", L"COM:", 0}, NameCase{"Lowercase", L"com1:", 0},
                      NameCase{"Trailing", L"COM1:x", 0}, NameCase{"Sign", L"COM-1:", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A device folder with serial devices of every group out of order, and names that are not
// serial devices.
class DevScanTest : public ::testing::Test {
 protected:
  DevScanTest() {
    for (const char* entry : {"ttyS10", "ttyACM0", "ttyUSB10", "ttyS0", "ttyUSB2", "tty0", "ttyS1",
                              "ttyUSB", "ttyACMx", "console", "ttyprintk", "ttyUSB0"}) {
      dev.Write(entry, "");
    }
  }
  std::string Port(int number) { return PortPath(number, nullptr, dev.Path().string()); }
  TempDir dev;
};

TEST_F(DevScanTest, CountsUsbThenAcmThenBuiltInEachInNumericOrder) {
  const std::vector<std::string> expected = {"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0",
                                             "ttyS0",   "ttyS1",   "ttyS10"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Port(static_cast<int>(i + 1)), (dev.Path() / expected[i]).string()) << "COM" << i + 1;
  }
  EXPECT_EQ(Port(static_cast<int>(expected.size() + 1)), "");
  EXPECT_EQ(Port(0), "");
}

TEST_F(DevScanTest, EmptyPortFolderSettingScansTheDevices) {
  EXPECT_EQ(PortPath(1, "", dev.Path().string()), (dev.Path() / "ttyUSB0").string());
}

TEST_F(DevScanTest, MissingDeviceFolderHasNoPorts) {
  EXPECT_EQ(PortPath(1, nullptr, (dev.Path() / "absent").string()), "");
}

// With a port folder, COMn is its entry of that name, whatever the devices of the machine.
class ComDirTest : public ::testing::Test {
 protected:
  ComDirTest() {
    dev.Write("ttyUSB0", "");
    std::filesystem::create_symlink(dev.Path() / "ttyUSB0", ports.Path() / "COM5");
    // A link whose target is gone is still the port's entry: opening it is what fails.
    std::filesystem::create_symlink(dev.Path() / "gone", ports.Path() / "COM7");
  }
  std::string Port(int number) {
    return PortPath(number, ports.Path().c_str(), dev.Path().string());
  }
  TempDir dev;
  TempDir ports;
};

TEST_F(ComDirTest, ExistingEntryIsThePort) {
  EXPECT_EQ(Port(5), (ports.Path() / "COM5").string());
  EXPECT_EQ(Port(7), (ports.Path() / "COM7").string());
}

TEST_F(ComDirTest, MissingEntryIsNoPortEvenWithDevicesPresent) {
  EXPECT_EQ(Port(1), "");
  EXPECT_EQ(Port(4), "");
}

// The device a port opens, for the record of a backup: the link followed to its end.
TEST_F(ComDirTest, DeviceIsWhereTheLinkLeads) {
  const ScopedEnv comDir("VKM310_COMDIR", ports.Path().c_str());
  std::filesystem::create_symlink(ports.Path() / "COM5", ports.Path() / "COM6");  // two steps
  EXPECT_EQ(platform::linux_backend::DeviceOfPort(L"COM5:"),
            std::filesystem::canonical(dev.Path() / "ttyUSB0").string());
  EXPECT_EQ(platform::linux_backend::DeviceOfPort(L"COM6:"),
            std::filesystem::canonical(dev.Path() / "ttyUSB0").string());
  // A link to nothing names no device; its own path is all there is to say.
  EXPECT_EQ(platform::linux_backend::DeviceOfPort(L"COM7:"), (ports.Path() / "COM7").string());
  EXPECT_EQ(platform::linux_backend::DeviceOfPort(L"COM1:"), "");
}

}  // namespace
