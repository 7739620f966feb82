/*
 * Derives the names of a backup's dated copies from the backup's path and lists the matching files
 * in its folder. DatedCopies splits the path with Folder, DatedPrefix and Extension, then
 * FilesNamed scans that folder and returns full paths sorted by name.
 */
#include "ops/backup_file_names.h"

#include <dirent.h>

#include <algorithm>

namespace nvfile {
namespace {

// "." when the path has no slash, so a bare name is looked for in the working folder.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

std::string DatedPrefix(const std::string& path) {
  std::string stem = path;
  const std::size_t dot = stem.rfind('.');
  const std::size_t slash = stem.rfind('/');
  // A dot counts only when it comes after the last slash, so a dot in a folder name is never taken
  // as the extension: "a.d/vkm_bkup.tmp" gives "a.d/vkm_bkup-".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  return stem + "-";
}

std::string Extension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot)
                                                                                 : "";
}

std::vector<std::string> FilesNamed(const std::string& folder, const std::string& prefix,
                                    const std::string& extension) {
  std::vector<std::string> files;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return files;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // The strict length test needs at least one character between the prefix and the extension, so
    // a name that is just the two joined is skipped.
    if (name.size() > prefix.size() + extension.size() &&
        name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
      files.push_back(folder + "/" + name);
    }
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> DatedCopies(const std::string& path) {
  const std::string folder = Folder(path);
  // The folder and its slash are taken off the prefix, because directory entries hold bare names:
  // "dir/vkm_bkup.tmp" searches "dir" for "vkm_bkup-" and ".tmp".
  return FilesNamed(folder, DatedPrefix(path).substr(folder.size() + 1), Extension(path));
}

}  // namespace nvfile
