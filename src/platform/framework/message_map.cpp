#include "platform/framework/message_map.h"

namespace framework {

namespace {

bool Matches(const MessageMapEntry& entry, UINT message, UINT code, int id) {
  if (entry.message != message) return false;
  if (message != WM_COMMAND) return true;
  return entry.code == code && entry.id == id;
}

}  // namespace

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, int id) {
  // A chain is as deep as the class hierarchy; the bound only stops a table that names itself.
  constexpr int kMaxDepth = 64;
  for (int depth = 0; map != nullptr && depth < kMaxDepth; ++depth) {
    for (const MessageMapEntry* entry = map->entries; entry != nullptr && entry->message != 0;
         ++entry) {
      if (Matches(*entry, message, code, id)) return entry;
    }
    map = map->base != nullptr ? map->base() : nullptr;
  }
  return nullptr;
}

}  // namespace framework
