// The state folder checked before a program of the loader's does anything else: a folder that
// is not the user's own (a symbolic link, someone else's, writable by others) could hand the
// NV backups of one modem to another, so the program refuses to run with it.
#pragma once

#include <ostream>

namespace platform::linux_backend {

// True when the state folder is the user's own (made, mode 0700, when missing). Otherwise
// false, after "`program`: why" has gone to `err` and to the system log.
bool CheckStateFolder(const char* program, std::ostream& err);

}  // namespace platform::linux_backend
