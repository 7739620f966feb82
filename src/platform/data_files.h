// Where the loader's own files live on this machine.
#pragma once

#include <string>

namespace platform {

// The folder for files the loader keeps between runs (its NV backups and their records):
// $XDG_STATE_HOME/vkm310-loader, or ~/.local/state/vkm310-loader when XDG_STATE_HOME is unset.
// Created with mode 0700 when missing. It must be the user's own: empty when it cannot be made,
// or when it is a symbolic link (never followed), is no folder, belongs to another user than
// the effective one, or can be written by its group or by others (StateFolderProblem says
// which).
std::string StateFolder();

// Why StateFolder() is empty, as one line for the user ("the state folder /x/y is a symbolic
// link"); empty when the folder is fine.
std::string StateFolderProblem();

// A bare file name ("vkm_bkup.tmp") resolved into the state folder; empty when StateFolder()
// is.
std::string StateFilePath(const char* bareName);

}  // namespace platform
