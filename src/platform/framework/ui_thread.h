// The user-interface thread and the handler thread.
//
// The thread that runs the modal loops is the user-interface thread. The application's command
// and timer handlers run on one handler thread, one at a time; every window operation they make
// is carried to the user-interface thread and completed there before the handler goes on, in
// the order made. Once a handler has returned, its end is handed to the user-interface thread
// as an event of its own (the commands queued meanwhile are delivered then). The user-interface
// thread never waits for the handler thread, except at the end of a modal loop, where it goes
// on doing the carried operations until the running handler has returned.
#pragma once

#include <functional>

namespace framework {

// Runs `operation` on the user-interface thread and returns when it is done: carried there from
// the handler thread, run at once when called from any other thread (a test that calls a
// handler directly on its own thread is that handler's user-interface thread).
void CallOnUiThread(const std::function<void()>& operation);

// True on the handler thread while it runs a handler.
bool OnHandlerThread();

// True from the moment a handler is started until the user-interface thread has taken its end;
// may be read on any thread.
bool HandlerBusy();

// From any thread: has `call` run on the user-interface thread soon, by the modal loop (or by
// the window's own event loop); never waits for it.
void PostToUiThread(std::function<void()> call);
// On the user-interface thread: runs the calls posted so far, in order (a window backend whose
// own event loop delivers its wake-up calls this from there).
void RunPostedCalls();
// `operation` on the user-interface thread: carried there (and done before the handler goes
// on) from the handler thread, posted from any other thread.
void SoonOnUiThread(std::function<void()> operation);

}  // namespace framework
