// A private COM folder and state folder for the programs of an end-to-end run, the environment
// that points them there (and away from any display, so the loader runs in the terminal), and
// what the virtual modem's summary says at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

class ProgramFolders {
 public:
  ProgramFolders() {
    char pattern[] = "/tmp/vkm310-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    m_dir = pattern;
    std::filesystem::create_directories(Com());
    // The programs take no state folder but one of the user's own, whatever the umask.
    std::filesystem::create_directories(State() + "/vkm310-loader");
    std::filesystem::permissions(State() + "/vkm310-loader", std::filesystem::perms::owner_all);
  }
  ~ProgramFolders() {
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
  }
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;

  bool Made() const { return !m_dir.empty(); }
  std::string Com() const { return m_dir + "/com"; }
  std::string State() const { return m_dir + "/state"; }
  std::string BackupPath() const { return State() + "/vkm310-loader/vkm_bkup.tmp"; }
  std::map<std::string, std::string> Env() const {
    return {{"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""},
            {"QT_QPA_PLATFORM", ""},
            {"VKM310_COMDIR", Com()},
            {"XDG_STATE_HOME", State()}};
  }

  // The virtual modem's summary, from its log: what follows "summary" ("" when there is none).
  static std::string Summary(const std::string& simLog) {
    return simLog.substr(std::min(simLog.find("summary"), simLog.size()));
  }

  // Fails the test unless the virtual modem's summary shows the carried image (`image`, the
  // file it was told to expect) in its flash and none of its NV items changed.
  static void ExpectImageAndOwnItems(const std::string& simLog, const std::string& image) {
    const std::string summary = Summary(simLog);
    EXPECT_NE(summary.find("flash equals " + image + ": yes"), std::string::npos) << summary;
    EXPECT_NE(summary.find("NV items differing from the original: none"), std::string::npos)
        << summary;
  }

 private:
  std::string m_dir;
};
