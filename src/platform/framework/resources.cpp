/*
 * Keeps one process-wide registry of dialog templates, icons and bitmaps by id, in one Table
 * guarded by one mutex. Register calls store a value under its id, and Find calls return the
 * address of the held object. Store assigns into an existing object, so a new registration keeps
 * earlier pointers and icon handles valid; ClearResources frees them all. An icon's handle is its
 * IconResource's address, and IconFromHandle maps a handle back by comparing addresses.
 */
#include "platform/framework/resources.h"

#include <map>
#include <memory>
#include <mutex>

namespace framework {

namespace {

struct Table {
  std::mutex mutex;
  // Values sit behind unique_ptr so that Store can assign a new value into the same object and
  // keep its address.
  std::map<UINT, std::unique_ptr<DialogTemplate>> dialogs;
  std::map<UINT, std::unique_ptr<IconResource>> icons;
  std::map<UINT, std::unique_ptr<BitmapResource>> bitmaps;
};

// Never destroyed: global objects may still look an icon up while the program exits.
Table& Resources() {
  static Table* table = new Table;
  return *table;
}

template <class T>
void Store(std::map<UINT, std::unique_ptr<T>>& map, UINT id, T value) {
  auto found = map.find(id);
  if (found != map.end()) {
    *found->second = std::move(value);  // the address stays: handles to it stay valid
  } else {
    map.emplace(id, std::make_unique<T>(std::move(value)));
  }
}

template <class T>
const T* Find(const std::map<UINT, std::unique_ptr<T>>& map, UINT id) {
  auto found = map.find(id);
  return found != map.end() ? found->second.get() : nullptr;
}

}  // namespace

void RegisterDialogTemplate(DialogTemplate dialog) {
  Table& table = Resources();
  std::lock_guard<std::mutex> lock(table.mutex);
  // The id is read before the call because the template is moved into Store's by-value parameter,
  // and argument evaluation order is unspecified.
  const UINT id = dialog.id;
  Store(table.dialogs, id, std::move(dialog));
}

void RegisterIcon(UINT id, IconResource icon) {
  Table& table = Resources();
  std::lock_guard<std::mutex> lock(table.mutex);
  Store(table.icons, id, std::move(icon));
}

void RegisterBitmap(UINT id, BitmapResource bitmap) {
  Table& table = Resources();
  std::lock_guard<std::mutex> lock(table.mutex);
  Store(table.bitmaps, id, std::move(bitmap));
}

void ClearResources() {
  Table& table = Resources();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.dialogs.clear();
  table.icons.clear();
  table.bitmaps.clear();
}

const DialogTemplate* FindDialogTemplate(UINT id) {
  Table& table = Resources();
  std::lock_guard<std::mutex> lock(table.mutex);
  return Find(table.dialogs, id);
}

const BitmapResource* FindBitmap(UINT id) {
  Table& table = Resources();
  std::lock_guard<std::mutex> lock(table.mutex);
  return Find(table.bitmaps, id);
}

HICON FindIcon(UINT id) {
  Table& table = Resources();
  std::lock_guard<std::mutex> lock(table.mutex);
  // The handle is the stored IconResource's address. It stays the same when the id is registered
  // again.
  return const_cast<IconResource*>(Find(table.icons, id));
}

const IconResource* IconFromHandle(HICON icon) {
  if (icon == nullptr) return nullptr;
  Table& table = Resources();
  std::lock_guard<std::mutex> lock(table.mutex);
  // A linear scan that compares addresses without dereferencing the handle, so a handle that was
  // never registered just gives null.
  for (const auto& [id, stored] : table.icons) {
    if (stored.get() == icon) return stored.get();
  }
  return nullptr;
}

}  // namespace framework
