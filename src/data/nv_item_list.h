// The NV items saved by the backup, as NV read request texts, in the order of the backup
// file's lines. The last entry is "END"; users count entries up to it and never send it.
#pragma once

// 51 read requests followed by "END".
extern const char* const kNvItemList[];

// The NV item packet of an NV read (0x26) or write (0x27): command, 16-bit item number, 128
// data bytes, two status bytes; the first status byte is 0 in a reply for an item read.
constexpr int kNvItemPacketSize = 133;
constexpr int kNvItemStatusOffset = 131;

// Number of texts in kNvItemList, "END" included.
constexpr int kNvItemListEntries = 52;
