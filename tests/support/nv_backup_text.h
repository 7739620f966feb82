// NV backup files as this program's NV item list wants them, for tests that need backups of
// their own: one line per list entry, in the list's order, each the NV write of that entry's
// item (or the placeholder). A mark in the first item's data tells two backups apart.
#pragma once

#include <string>
#include <vector>

#include "data/nv_item_list.h"
#include "link/command_list.h"

// The NV write line for list entry `index` with no data of its own: the read request's text with
// the command made 27 (the item number, and an instance index when the entry has one).
inline std::string ItemLine(int index) {
  const std::string entry = kNvItemList[index];
  return "8527" + entry.substr(4);
}

// The lines of a sound backup: every item written back with no data, but the first item
// (0x006B, read without an instance) carrying `mark` (hex pairs) as its data.
inline std::vector<std::string> BackupLines(const std::string& mark = "01") {
  std::vector<std::string> lines;
  for (int i = 0; i < CountCommands(kNvItemList); ++i) lines.push_back(ItemLine(i));
  if (!mark.empty()) lines[0] += "00" + mark;  // the item number's high byte, then the data
  return lines;
}

// A backup file of `lines` after their count line.
inline std::string BackupText(const std::vector<std::string>& lines) {
  std::string text = std::to_string(lines.size()) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A sound backup, told apart from others by `mark`.
inline std::string SoundBackup(const std::string& mark = "01") {
  return BackupText(BackupLines(mark));
}

// A sound backup whose items at the list places `notRead` are placeholders.
inline std::string BackupWithPlaceholders(const std::vector<int>& notRead,
                                          const std::string& mark = "01") {
  std::vector<std::string> lines = BackupLines(mark);
  for (int i : notRead) lines[static_cast<std::size_t>(i)] = "0100";
  return BackupText(lines);
}
