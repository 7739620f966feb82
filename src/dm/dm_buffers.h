// Capacities of the buffers of one DM transaction.
#pragma once

#include "link/modem_link.h"

// The longest request a transaction frames: the block write of the flash download.
constexpr int kDmMaxRequestLength = kBlockPacketSize;
// Its framing with every byte stuffed: 2 x (518 + 2) + 2 = 1042 bytes.
constexpr int kDmFrameCapacity = 2 * (kDmMaxRequestLength + 2) + 2;
// The reply bytes as read from the port; a decoded reply is never longer.
constexpr int kDmReceiveCapacity = 200;
