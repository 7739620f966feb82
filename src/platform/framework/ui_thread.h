// The user-interface thread and the handler thread.
//
// The thread that runs the modal loops is the user-interface thread. When the window backend
// asks for it, the application's command and timer handlers run on one handler thread; every
// window operation they make is carried to the user-interface thread and completed there before
// the handler goes on, in the order made. The user-interface thread never waits for the handler
// thread, except at the end of a modal loop, where it goes on doing the carried operations until
// the running handler has returned.
#pragma once

#include <functional>

namespace framework {

// Runs `operation` on the user-interface thread and returns when it is done: carried there from
// the handler thread, run at once when called from any other thread.
void CallOnUiThread(const std::function<void()>& operation);

// True on the handler thread while it runs a handler.
bool OnHandlerThread();

// True while an application handler runs (on the handler thread or inline).
bool HandlerRunning();

}  // namespace framework
