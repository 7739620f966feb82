#include "sim/nv_store.h"

#include <algorithm>
#include <cstdio>

#include "data/nv_item_list.h"
#include "sim/split_mix.h"

namespace sim {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a request text of the NV list, its length pair left out.
std::vector<std::uint8_t> RequestBytes(const char* text) {
  std::vector<std::uint8_t> bytes;
  for (const char* p = text + 2; p[0] != '\0' && p[1] != '\0'; p += 2) {
    const int hi = HexDigit(p[0]);
    const int lo = HexDigit(p[1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

// The keys of the loader's NV list, in its order.
std::vector<NvKey> ListedKeys() {
  std::vector<NvKey> keys;
  for (int i = 0; i < kNvItemListEntries && std::string(kNvItemList[i]) != "END"; ++i) {
    const std::vector<std::uint8_t> b = RequestBytes(kNvItemList[i]);
    if (b.size() < 2) continue;
    std::uint8_t data[NvStore::kDataSize] = {};
    if (b.size() > 3) data[0] = b[3];
    const auto item = static_cast<std::uint16_t>(b[1] | (b.size() > 2 ? b[2] << 8 : 0));
    keys.push_back(NvStore::KeyOf(item, data));
  }
  return keys;
}

}  // namespace

std::string ToString(const NvKey& key) {
  char text[16];
  if (NvStore::MultiInstance(key.item)) {
    std::snprintf(text, sizeof text, "0x%04X/%u", key.item, key.instance);
  } else {
    std::snprintf(text, sizeof text, "0x%04X", key.item);
  }
  return text;
}

bool NvStore::MultiInstance(std::uint16_t item) {
  return item == 0x20 || item == 0x21 || item == 0x25 || item == 0xB2;
}

NvKey NvStore::KeyOf(std::uint16_t item, const std::uint8_t* data) {
  return NvKey{item, MultiInstance(item) ? data[0] : std::uint8_t{0}};
}

NvStore NvStore::Original(std::uint64_t seed) {
  NvStore store;
  // Multiplying by an odd number maps every seed to a state of its own; the default seed keeps
  // the state the content was first made from.
  const std::uint64_t offset = seed - kDefaultSeed;
  std::uint64_t state = 0x4E5653544F524531ull ^ (offset * 0xD6E8FEB86659FD93ull);
  // Which of every six items is left all zero moves with the seed too.
  const std::size_t zeroPhase = static_cast<std::size_t>(offset % 6);
  const std::vector<NvKey> keys = ListedKeys();
  for (std::size_t k = 0; k < keys.size(); ++k) {
    Data data{};
    const std::size_t first = MultiInstance(keys[k].item) ? 1 : 0;
    data[0] = keys[k].instance;
    if (k == 0 || (k + zeroPhase) % 6 != 4) {
      const std::size_t length = 2 + SplitMix(state) % 60;
      for (std::size_t i = first; i < first + length; ++i) {
        data[i] = static_cast<std::uint8_t>(SplitMix(state));
      }
      if (data[first + length - 1] == 0) data[first + length - 1] = 0x5A;
      if (k == 0) {  // bytes that travel stuffed
        data[first] = 0x7E;
        data[first + 1] = 0x7D;
      }
    }
    store.m_items[keys[k]] = data;
  }
  return store;
}

NvStore NvStore::FactoryDefaults() {
  NvStore store;
  for (const NvKey& key : ListedKeys()) {
    Data data{};
    const std::size_t first = MultiInstance(key.item) ? 1 : 0;
    data[0] = key.instance;
    data[first] = 0xFA;
    data[first + 1] = static_cast<std::uint8_t>(key.item);
    store.m_items[key] = data;
  }
  return store;
}

const NvStore::Data* NvStore::Find(const NvKey& key) const {
  auto it = m_items.find(key);
  return it == m_items.end() ? nullptr : &it->second;
}

bool NvStore::Write(const NvKey& key, const Data& data) {
  auto it = m_items.find(key);
  if (it == m_items.end()) return false;
  it->second = data;
  return true;
}

std::vector<NvKey> NvStore::Differences(const NvStore& other) const {
  std::vector<NvKey> keys;
  for (const auto& [key, data] : m_items) {
    const Data* theirs = other.Find(key);
    if (theirs == nullptr || *theirs != data) keys.push_back(key);
  }
  for (const auto& [key, data] : other.m_items) {
    if (Find(key) == nullptr) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace sim
