// The backup file of a known NV store, byte for byte: the count, then one line per entry of the
// NV item list in its order, the NV write that puts the item back with its trailing zeros left
// out, or "0100" for an item the modem did not read.
#include "data/nv_item_list.h"
#include "file_text.h"
#include "ops_fixture.h"

namespace {

// Every listed item all zero (its line is its read request made a write), but for an item
// whose bytes travel stuffed and one item full to its last data byte; items 0x00E6 and 0x01CB
// are not read.
void KnownStore(sim::Modem& modem) {
  sim::NvStore& store = modem.Nv();
  for (int i = 0; std::string(kNvItemList[i]) != "END"; ++i) {
    BYTE request[136];
    BYTE length = 0;
    CModemLink::HexToPacket(kNvItemList[i], request, sizeof request, &length);
    const auto item = static_cast<std::uint16_t>(request[1] | request[2] << 8);
    sim::NvStore::Data data{};
    data[0] = request[3];  // the instance index of an item with several
    if (item == 0x6B) data = {0x7E, 0x7D, 0x00, 0x01};
    if (item == 0x86) data.fill(0xFF);
    ASSERT_TRUE(store.Write(sim::NvStore::KeyOf(item, request + 3), data)) << kNvItemList[i];
  }
  modem.GetFaults().badNvItems = {0xE6, 0x1CB};
}

TEST_F(OpsTest, BackupOfAKnownStoreEqualsTheGoldenFile) {
  Start();
  KnownStore(model());
  ASSERT_TRUE(link.BackupNv());
  EXPECT_EQ(Slurp(state.BackupPath()), Slurp(VKM_OPS_GOLDEN_DIR "/nv_backup.txt"));
}

}  // namespace
