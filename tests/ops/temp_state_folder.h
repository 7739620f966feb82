// Points the loader's state folder at a fresh temporary folder for one test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class TempStateFolder {
 public:
  // In a fresh folder under `parent`.
  explicit TempStateFolder(const std::string& parent = "/tmp") {
    std::string pattern = parent + "/vkm310-state-XXXXXX";
    root_ = mkdtemp(pattern.data());
    const char* old = getenv("XDG_STATE_HOME");
    if (old != nullptr) saved_ = old, hadOld_ = true;
    setenv("XDG_STATE_HOME", root_.c_str(), 1);
    std::filesystem::create_directory(Folder());
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all);
  }
  ~TempStateFolder() {
    if (hadOld_) {
      setenv("XDG_STATE_HOME", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_STATE_HOME");
    }
    std::filesystem::remove_all(root_);
  }
  std::string Folder() const { return root_ + "/vkm310-loader"; }
  std::string BackupPath() const { return Folder() + "/vkm_bkup.tmp"; }

 private:
  std::string root_;
  std::string saved_;
  bool hadOld_ = false;
};
