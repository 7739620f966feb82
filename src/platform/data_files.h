// Where the loader's own files live on this machine.
#pragma once

#include <string>

namespace platform {

// The folder for files the loader keeps between runs: $XDG_STATE_HOME/vkm310-loader, or
// ~/.local/state/vkm310-loader when XDG_STATE_HOME is unset. Created with mode 0700 when
// missing. Empty when it cannot be created.
std::string StateFolder();

// A bare file name ("vkm_bkup.tmp") resolved into the state folder; empty when the folder
// cannot be made.
std::string StateFilePath(const char* bareName);

}  // namespace platform
