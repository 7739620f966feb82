// The DM request texts. The service programming code is a build setting (six decimal digits).
#include "data/dm_commands.h"

#include <array>

#include "data/data_config.h"

namespace {

constexpr char kSpcDigits[] = VKM310_SPC_DIGITS;
static_assert(sizeof kSpcDigits == 7, "the service programming code has six digits");

// "07" (length), "41" (SPC unlock), then each digit's ASCII code 0x30..0x39 as a pair.
constexpr std::array<char, 17> MakeSpcText() {
  std::array<char, 17> text{'0', '7', '4', '1'};
  for (int i = 0; i < 6; ++i) {
    text[4 + 2 * i] = '3';
    text[5 + 2 * i] = kSpcDigits[i];
  }
  text[16] = '\0';
  return text;
}

constexpr std::array<char, 17> kSpcText = MakeSpcText();

}  // namespace

const char* const kDmOfflineCmd = "032901";
const char* const kDmDloadCmd = "013A";
const char* const kDmSpcCmd = kSpcText.data();
const char* const kDmResetCmd = "032902";
