/*
 * Makes a private folder under /tmp with a com and a state folder inside, removes the whole tree
 * again when destroyed, and gives the environment that blanks the display variables and points the
 * programs at these folders.
 */
#include "testsupport/program_folders.h"

#include <stdlib.h>

#include <filesystem>

ProgramFolders::ProgramFolders() {
  char pattern[] = "/tmp/vkm310-e2e-XXXXXX";
  // On failure m_dir stays empty, so Made() is false and the destructor removes nothing.
  if (mkdtemp(pattern) == nullptr) return;
  m_dir = pattern;
  std::filesystem::create_directories(Com());
  // The programs take no state folder but one of the user's own, whatever the umask.
  std::filesystem::create_directories(State() + "/vkm310-loader");
  std::filesystem::permissions(State() + "/vkm310-loader", std::filesystem::perms::owner_all);
}

ProgramFolders::~ProgramFolders() {
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
}

std::map<std::string, std::string> ProgramFolders::Env() const {
  return {{"DISPLAY", ""},
          {"WAYLAND_DISPLAY", ""},
          {"QT_QPA_PLATFORM", ""},
          {"VKM310_COMDIR", Com()},
          {"XDG_STATE_HOME", State()}};
}
