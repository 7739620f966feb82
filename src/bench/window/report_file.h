// The bench's report saved from the window: the record store's attempts as the CSV that
// `vkm310-bench report --csv` prints, written to a file of the user's choice.
#pragma once

#include <string>

namespace bench::window {

// Reads the attempts of the store beside `backupPath` and writes them to `csvPath` (replaced
// only once written whole). False with `error` set when the store cannot be read or the file
// cannot be written.
bool SaveCsvReport(const std::string& backupPath, const std::string& csvPath, std::string& error);

}  // namespace bench::window
