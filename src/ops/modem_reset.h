// The DM reset request that ends the NV restore: the modem restarts in its AT command state.
#pragma once

#include "link/modem_link.h"

namespace ops {

// Sends the mode change to reset (29 02 00), two attempts; the reply must echo it.
bool ResetModem(CModemLink& link);

}  // namespace ops
