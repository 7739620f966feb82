// A thread running a routine of the loader. Closing its handle lets it run on by itself.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform::linux_backend {

// Starts `routine(parameter)` on a thread of its own; null when no thread can be made.
std::unique_ptr<KernelObject> StartRoutineThread(LPTHREAD_START_ROUTINE routine, void* parameter);

}  // namespace platform::linux_backend
