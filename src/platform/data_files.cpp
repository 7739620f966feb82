#include "platform/data_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* pw = getpwuid(getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

// The state folder's path; empty when neither XDG_STATE_HOME nor a home folder tells it.
std::string StateFolderPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/vkm310-loader";
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.local/state/vkm310-loader";
}

// Creates each missing folder of `path` with mode 0700; false, with errno, when one cannot be.
bool MakeFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    if (mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Makes the folder at `path` when missing and checks that it is the user's own: the folder
// itself, not a link to one (lstat), owned by the effective user, written by nobody else.
// Empty when it is; otherwise why not.
std::string Examine(const std::string& path) {
  const std::string named = "the state folder " + path;
  if (path.empty()) return "no state folder: neither XDG_STATE_HOME nor a home folder is set";
  if (!MakeFolders(path)) return named + " cannot be made: " + std::strerror(errno);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return named + " cannot be read: " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return named + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return named + " is not a folder";
  if (st.st_uid != geteuid())
    return named + " belongs to user " + std::to_string(st.st_uid) + ", not to you";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return named + " can be written by its group or by others (chmod 700 " + path + ")";
  return "";
}

}  // namespace

std::string StateFolder() {
  const std::string path = StateFolderPath();
  return Examine(path).empty() ? path : "";
}

std::string StateFolderProblem() {
  return Examine(StateFolderPath());
}

std::string StateFilePath(const char* bareName) {
  const std::string folder = StateFolder();
  return folder.empty() ? "" : folder + "/" + bareName;
}

}  // namespace platform
