// The SPC unlock that both NV operations begin with.
#pragma once

#include "link/modem_link.h"

namespace ops {

// Unlocks NV access with the service programming code. The reply must begin 41 01.
bool UnlockSpc(CModemLink& link);

}  // namespace ops
