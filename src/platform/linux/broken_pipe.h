// SIGPIPE in every program of the loader's: ignored, so that a closed output (`| tee log` ended
// by Ctrl-C, a closed terminal window's pipe) makes a write fail with EPIPE instead of ending
// the process in the middle of a flash. Whoever writes treats a failed write as lost output and
// goes on with the work.
#pragma once

namespace platform::linux_backend {

// Call it first thing in main(), before any thread starts: every thread of the process ignores
// SIGPIPE from then on (and so does a program it starts, as exec keeps an ignored signal
// ignored).
void IgnoreBrokenPipes();

}  // namespace platform::linux_backend
