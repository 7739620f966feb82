// The program's log: one line of text per event for a person, one JSON object per line for a
// script.
#pragma once

#include <string>

#include "sim/modem.h"

namespace sim {

// "[  12.345] DM>  29 01 00" (no line end). Long packets are cut after their first bytes.
std::string FormatEvent(const Event& event);
// {"t_ms":12.345,"event":"dm_request","text":"","length":3,"hex":"290100"} (no line end).
std::string JsonEvent(const Event& event);
// A line of the same form for something the transport did (a port opened, the pty closed).
std::string FormatNote(std::uint64_t atUs, const std::string& text);
std::string JsonNote(std::uint64_t atUs, const std::string& kind, const std::string& text);

// The modem at the end of a run, one line each after a heading: its state and resets, the
// firmware its flash holds ("none" when a restart would start the boot downloader), the blocks
// written, whether the flash holds the image in the file `expectImage` (when not empty), its
// serial number ("none" when it tells none), its NV seed and the NV items that differ from those
// it started with ("none" when every one is as it was, whatever was written in between).
std::string Summary(const Modem& modem, const std::string& expectImage);

}  // namespace sim
