// Feeds an arbitrary (damaged) NV backup file to the check the NV restore makes before it writes
// anything, then converts each accepted line into its packet as the restore does, into a buffer
// of the restore's size. An accepted line must be the placeholder or an NV write whose packet
// fits the buffer; nothing may be stored outside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/modem_link.h"
#include "ops/nv_backup_file.h"

namespace {

constexpr std::size_t kRestorePacketSize = 136;  // the restore's packet buffer

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  std::vector<char> content(data, data + size);
  std::FILE* file = fmemopen(content.data(), content.size(), "r");
  if (file == nullptr) return 0;
  std::vector<std::string> lines;
  const bool sound = nvfile::ReadChecked(file, lines);
  std::fclose(file);
  if (!sound) return 0;

  for (const std::string& line : lines) {
    if (!nvfile::IsReplayableLine(line)) std::abort();
    if (line.size() > nvfile::kMaxItemLine) std::abort();
    std::vector<BYTE> packet(kRestorePacketSize, 0xA5);
    BYTE length = 0;
    CModemLink::HexToPacket(line.c_str(), packet.data(), static_cast<int>(packet.size()), &length);
    // The placeholder is a single zero byte; an item line an NV write (27) of its length.
    if (line == nvfile::kPlaceholder) {
      if (packet[0] != 0) std::abort();
    } else if (packet[0] != 0x27 || length > kRestorePacketSize) {
      std::abort();
    }
  }
  return 0;
}
