// The modem's NV items: 128 data bytes for each item (and instance) that the modem has.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct NvKey {
  std::uint16_t item = 0;
  std::uint8_t instance = 0;  // 0 for an item with a single instance
  auto operator<=>(const NvKey&) const = default;
};

// "0x0020" or "0x0020/3".
std::string ToString(const NvKey& key);

class NvStore {
 public:
  static constexpr std::size_t kDataSize = 128;
  using Data = std::array<std::uint8_t, kDataSize>;
  // The seed of the content every modem had before modems were told apart by their seeds.
  static constexpr std::uint64_t kDefaultSeed = 1;

  // The items kept once per instance 0 to 4; their first data byte is the instance index.
  static bool MultiInstance(std::uint16_t item);
  // The key a request's item number and data address.
  static NvKey KeyOf(std::uint16_t item, const std::uint8_t* data);

  // The store as a modem comes: every item of the loader's NV list, filled deterministically
  // from `seed` (varied lengths with zeros after them, every sixth item wholly zero, the first
  // item's data starting with bytes that travel stuffed). Each seed gives other content for the
  // same items; the default seed gives the content tests and golden files were made from.
  static NvStore Original(std::uint64_t seed = kDefaultSeed);
  // What the items fall back to when new firmware starts: the same items, other content.
  static NvStore FactoryDefaults();

  const Data* Find(const NvKey& key) const;
  // False (and nothing stored) when the modem has no such item.
  bool Write(const NvKey& key, const Data& data);

  std::size_t Size() const { return m_items.size(); }
  // Keys whose content differs from `other`'s (or that only one of the two has), ascending.
  std::vector<NvKey> Differences(const NvStore& other) const;
  bool operator==(const NvStore& other) const = default;

 private:
  std::map<NvKey, Data> m_items;
};

}  // namespace sim
