// Inside the framework: the one handler thread, the hand-over of window operations from it to
// the user-interface thread, and the handler's end as an event on the user-interface thread
// (ui_thread.h says what the rest of the program sees).
#pragma once

#include <functional>

namespace framework::detail {

// The dialog a running handler belongs to (any stable address).
using HandlerOwner = const void*;

// UI thread, no handler busy (HandlerBusy): runs `handler` for `owner` on the handler thread
// and returns at once. Its window operations are carried here as posted calls. Once it has
// returned, its end is posted here; taking it clears the busy state and runs `ended`.
void StartHandler(HandlerOwner owner, std::function<void()> handler, std::function<void()> ended);

// UI thread: returns once no handler of `owner` runs, doing the operations carried over
// meanwhile, and takes that handler's end. The only place where the user-interface thread
// waits for the handler thread.
void WaitForHandlersOf(HandlerOwner owner);

}  // namespace framework::detail
