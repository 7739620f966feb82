// Inside the framework: the one handler thread, and the hand-over of window operations from it
// to the user-interface thread (ui_thread.h says what the rest of the program sees).
#pragma once

#include <functional>

#include "platform/framework/window_backend.h"

namespace framework::detail {

// The dialog a running handler belongs to (any stable address).
using HandlerOwner = const void*;

// UI thread: runs `handler` for `owner`. On the handler thread when `backend` asks for it (the
// call returns at once), otherwise inline (the call returns when the handler has).
void StartHandler(WindowBackend& backend, HandlerOwner owner, const std::function<void()>& handler);

// UI thread: returns once no handler of `owner` runs, doing the operations carried over
// meanwhile. The only place where the user-interface thread waits for the handler thread.
void WaitForHandlersOf(HandlerOwner owner);

}  // namespace framework::detail
