// The NV items saved by the backup, as NV read request texts, in the order of the backup
// file's lines. The last entry is "END"; users count entries up to it and never send it.
#pragma once

// 51 read requests followed by "END".
extern const char* const kNvItemList[];

// Number of texts in kNvItemList, "END" included.
constexpr int kNvItemListEntries = 52;
