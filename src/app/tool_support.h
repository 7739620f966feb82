// What the loader's terminal tools (vkm310-nv, vkm310-loader --recover) share: progress as lines,
// the AC line check and the question before a write.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "platform/framework/progress_ctrl.h"

namespace tools {

// Prints the progress bar's position as it moves, every five points, while it lives.
class ProgressLines : public ProgressView {
 public:
  explicit ProgressLines(std::ostream& out);
  ~ProgressLines() override;
  ProgressLines(const ProgressLines&) = delete;
  ProgressLines& operator=(const ProgressLines&) = delete;
  void OnSetRange(int, int) override {}
  void OnSetPos(int position) override;

 private:
  std::ostream& m_out;
  int m_printed = 0;
};

// True on AC power; otherwise false with the reason on `err`, after "`program`: ".
bool OnAcLine(const char* program, std::ostream& err);
// Asks `question` with " [y/N] " on `out` and reads the answer from `in`: true for y or yes.
bool Confirmed(const std::string& question, std::istream& in, std::ostream& out);

}  // namespace tools
