// The terminal tools' front-end of the stop signals (vkm310-nv, vkm310-loader --recover): the
// note of a signal held back while they write to the modem goes among their own lines. They
// have no dialogs to close and leave the terminal's modes as they found them.
#pragma once

#include <iostream>
#include <string>

#include "platform/linux/stop_signals.h"

namespace tools {

class SignalLines : public platform::linux_backend::StopSignalFrontEnd {
 public:
  bool Take(int) override { return false; }
  void Note(const std::string& text) override { std::cout << text << std::endl; }
  void CloseDialogs() override {}
  void Restore() override {}
};

}  // namespace tools
