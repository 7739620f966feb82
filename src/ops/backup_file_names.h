// The names of the backup files in the state folder: the current backup and its dated copies
// beside it ("vkm_bkup-YYYYMMDD-HHMMSS-NNNN.tmp"), and any files of a stem and extension. Names
// only: nothing here reads a backup's content.
#pragma once

#include <string>
#include <vector>

namespace nvfile {

// "<folder>/vkm_bkup-" for the backup at "<folder>/vkm_bkup.tmp": what every dated copy's name
// begins with, before its date and sequence number.
std::string DatedPrefix(const std::string& path);
// ".tmp" for "<folder>/vkm_bkup.tmp"; empty for a name without an extension.
std::string Extension(const std::string& path);
// The dated copies beside `path`, oldest first.
std::vector<std::string> DatedCopies(const std::string& path);
// The files in `folder` whose names begin with `prefix` and end with `extension`, sorted by
// name.
std::vector<std::string> FilesNamed(const std::string& folder, const std::string& prefix,
                                    const std::string& extension);

}  // namespace nvfile
