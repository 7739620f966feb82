// The terminal tools' front-end of the stop signals (vkm310-nv, vkm310-loader --recover): the
// note of a signal held back while they write to the modem goes among their own lines. They
// have no dialogs to close and leave the terminal's modes as they found them.
#pragma once

#include <functional>
#include <iostream>
#include <string>
#include <utility>

#include "platform/linux/stop_signals.h"

namespace tools {

class SignalLines : public platform::linux_backend::StopSignalFrontEnd {
 public:
  // Where a note goes instead of a line on the standard output (--json: an event); called on
  // the signals' thread.
  using Sink = std::function<void(const std::string& text)>;

  SignalLines() = default;
  explicit SignalLines(Sink sink) : m_sink(std::move(sink)) {}

  bool Take(int) override { return false; }
  void Note(const std::string& text) override {
    if (m_sink) {
      m_sink(text);
    } else {
      std::cout << text << std::endl;
    }
  }
  void CloseDialogs() override {}
  void Restore() override {}

 private:
  Sink m_sink;
};

}  // namespace tools
