// The fixed DM request texts (hex command text: a length pair, then the packet's first bytes).
#pragma once

// Mode change to offline: 29 01 00.
extern const char* const kDmOfflineCmd;
// Switch to the boot downloader: 3A.
extern const char* const kDmDloadCmd;
// SPC unlock: 41 and the six ASCII digits of the service programming code (16 characters).
extern const char* const kDmSpcCmd;
// Mode change to reset: 29 02 00.
extern const char* const kDmResetCmd;
