// What the scripted user of the headless backend does: press a button, press Escape, click the
// title-bar close button, let a timer fire, or run a piece of the test inside the modal loop.
#pragma once

#include <functional>

#include "platform/win_types.h"

namespace framework::test {

struct UserAction {
  enum class Kind { Press, Escape, Close, Tick, Call };

  Kind kind = Kind::Call;
  int id = 0;                  // Press: the button id; Tick: the timer id
  std::function<void()> call;  // Call: run on the user-interface thread inside the modal loop

  static UserAction Press(int buttonId) { return {Kind::Press, buttonId, {}}; }
  static UserAction Escape() { return {Kind::Escape, 0, {}}; }
  static UserAction Close() { return {Kind::Close, 0, {}}; }
  static UserAction Tick(UINT_PTR timerId) { return {Kind::Tick, static_cast<int>(timerId), {}}; }
  static UserAction Call(std::function<void()> call) { return {Kind::Call, 0, std::move(call)}; }
};

}  // namespace framework::test
