// A private COM folder and state folder for the programs of an end-to-end run, and the
// environment that points them there (and away from any display, so the loader runs in the
// terminal).
#pragma once

#include <map>
#include <string>

class ProgramFolders {
 public:
  ProgramFolders();
  ~ProgramFolders();
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;

  bool Made() const { return !m_dir.empty(); }
  std::string Com() const { return m_dir + "/com"; }
  std::string State() const { return m_dir + "/state"; }
  std::string BackupPath() const { return State() + "/vkm310-loader/vkm_bkup.tmp"; }
  std::map<std::string, std::string> Env() const;

 private:
  std::string m_dir;
};
