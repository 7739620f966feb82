// A virtual modem that starts already current (--flash-image): its flash holds the file from the
// start, as a finished download leaves it; it reports the file's version and keeps its own NV
// items, over a restart too. A file it cannot take is refused before the modem is on its port.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "firmware_image/firmware_image.h"
#include "sim/flash_image_file.h"
#include "testsupport/program_folders.h"
#include "testsupport/virtual_modem_process.h"
#include "wire.h"

namespace {

using simtest::Start;
using simtest::Text;

// The version Generate writes into each image here; AT+GMR and the program's summary must both
// report this same text.
constexpr char kCurrent[] = "TQZ0.3.7";

// Binary mode writes the bytes untranslated and truncates any file already at the path; an empty
// vector leaves a zero-byte file, which the "Empty" case needs.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(FlashImageModem, ReportsTheImagesVersionWithItsOwnItemsAcrossARestart) {
  sim::Settings settings;
  settings.nvSeed = 5;
  settings.bootUs = 1'000'000;
  // 300 whole 512-byte blocks plus 100 bytes, so the image ends inside a block and the erased part
  // of the flash begins partway through that block.
  settings.flashImage = fwimage::Generate(kCurrent, 300 * 512 + 100);
  simtest::Wire wire(settings);
  const std::vector<std::uint8_t>& image = settings.flashImage;
  const auto& flash = wire.modem.Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  // The file is placed as it is, not padded: every flash byte past its last byte stays erased at
  // 0xFF.
  EXPECT_TRUE(std::all_of(flash.begin() + static_cast<long>(image.size()), flash.end(),
                          [](std::uint8_t b) { return b == 0xFF; }));
  // nvSeed 5 gives the modem its own items, which must equal Original(5) before the restart and
  // after it.
  EXPECT_EQ(wire.modem.Nv(), sim::NvStore::Original(5));

  wire.Reach(Start::kAtNumeric);
  EXPECT_EQ(wire.At("AT+GMR\r"), Text("REV: TQZ0.3.7\r\n0\r"));
  wire.At("AT$KXMODE=RESET\r");
  // Waits the restart's bootUs plus a 100'000 us margin, so virtual time is past the boot before
  // the modem is reached again.
  wire.Wait(settings.bootUs + 100'000);
  wire.Reach(Start::kAtNumeric);
  EXPECT_EQ(wire.At("AT+GMR\r"), Text("REV: TQZ0.3.7\r\n0\r"));
  EXPECT_EQ(wire.modem.Nv(), sim::NvStore::Original(5));
}

// The program with the file on its command line, as the tests and figures start it.
class FlashImageProgram : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works without its
  // folders.
  void SetUp() override { ASSERT_TRUE(folders.Made()); }
  std::string File(const char* name) const { return folders.State() + "/" + name; }
  ProgramFolders folders;
};

TEST_F(FlashImageProgram, SummaryShowsTheImageInTheFlashAndItsOwnItems) {
  const std::string path = File("current.bin");
  WriteFile(path, fwimage::Generate(kCurrent));
  VirtualModemProcess sim(
      {.comdir = folders.Com(), .port = 2, .nvSeed = 3, .expectImage = path, .flashImage = path});
  ASSERT_TRUE(sim.WaitUntilReady()) << sim.Output();
  const std::string summary = sim.Stop();
  // The trailing newline makes this an exact match, so a longer version starting with the same
  // text would not pass.
  EXPECT_NE(summary.find("firmware in the flash: TQZ0.3.7\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("flash equals " + path + ": yes"), std::string::npos) << summary;
  EXPECT_NE(summary.find("NV items differing from the original: none"), std::string::npos)
      << summary;
  EXPECT_EQ(sim.ExitStatus(), 0);
}

// Files the modem cannot start with: the program names the file and why, and ends with 2.
struct RefusedCase {
  const char* name;
  std::vector<std::uint8_t> content;  // written to the file; none for "Missing" and "Folder"
  const char* why;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class FlashImageRefused : public FlashImageProgram,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FlashImageRefused, ProgramEndsBeforeItIsOnItsPort) {
  const RefusedCase& c = GetParam();
  const std::string path = File(c.name);
  // The case name picks the setup: a directory for "Folder", nothing at all for "Missing", and the
  // case's bytes for every other case.
  if (std::string(c.name) == "Folder") {
    std::filesystem::create_directory(path);
  } else if (std::string(c.name) != "Missing") {
    WriteFile(path, c.content);
  }
  std::vector<std::uint8_t> image;
  std::string error;
  // The reader is checked on its own first; its error must contain the path followed by the
  // reason.
  EXPECT_FALSE(sim::ReadFlashImage(path, image, error));
  EXPECT_NE(error.find(path + ": " + c.why), std::string::npos) << error;

  VirtualModemProcess sim({.comdir = folders.Com(), .flashImage = path});
  EXPECT_FALSE(sim.WaitUntilReady()) << sim.Output();
  sim.Stop();
  EXPECT_EQ(sim.ExitStatus(), 2) << sim.Output();
  EXPECT_NE(sim.Output().find("--flash-image " + path + ": " + c.why), std::string::npos)
      << sim.Output();
  // No COM1 entry may appear in the com folder, since the program must end before it is on its
  // port.
  EXPECT_FALSE(std::filesystem::exists(folders.Com() + "/COM1"));
}

std::vector<std::uint8_t> Oversized() {
  std::vector<std::uint8_t> image = fwimage::Generate(kCurrent);
  // Padded with 0xFF to exactly one byte more than the flash, so the marker stays intact and the
  // size alone is what gets refused.
  image.resize(sim::Modem::kFlashSize + 1, 0xFF);
  return image;
}

std::vector<std::uint8_t> Unmarked() {
  std::vector<std::uint8_t> image = fwimage::Generate(kCurrent);
  // Flipping every bit of the marker's byte breaks the marker while the size stays valid, giving
  // the same reason as "Empty".
  image[fwimage::kMarkerOffset] ^= 0xFF;
  return image;
}

INSTANTIATE_TEST_SUITE_P(Sim, FlashImageRefused,
                         ::testing::Values(RefusedCase{"Missing", {}, "No such file"},
                                           RefusedCase{"Folder", {}, "not a regular file"},
                                           RefusedCase{"Empty", {}, "no version marker"},
                                           RefusedCase{"Unmarked", Unmarked(), "no version marker"},
                                           RefusedCase{"LargerThanTheFlash", Oversized(),
                                                       "larger than the flash"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
