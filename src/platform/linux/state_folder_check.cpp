/*
 * Passes on any reason StateFolderProblem gives, prefixed by the program's name, to `err` and to
 * the system log. An empty reason means the folder may be used.
 */
#include "platform/linux/state_folder_check.h"

#include <string>

#include "platform/data_files.h"
#include "platform/linux/system_log.h"

namespace platform::linux_backend {

bool CheckStateFolder(const char* program, std::ostream& err) {
  const std::string problem = StateFolderProblem();
  if (problem.empty()) return true;
  const std::string line = std::string(program) + ": " + problem;
  err << line << "\n" << std::flush;
  WriteNoticeLog(line.c_str());
  return false;
}

}  // namespace platform::linux_backend
