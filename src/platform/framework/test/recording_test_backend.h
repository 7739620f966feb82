// The test machine (virtual time, in-process devices) whose beeps and update starts and ends also
// go into a headless backend's record, so that a test sees them in order with the refreshes.
#pragma once

#include "platform/framework/test/headless_backend.h"
#include "platform/framework/ui_thread.h"
#include "platform/framework/window_backend.h"
#include "platform/test/test_backend.h"

namespace framework::test {

class RecordingTestBackend : public platform::test::TestBackend {
 public:
  explicit RecordingTestBackend(HeadlessBackend& window) : m_window(window) {}

  // The beep reaches the window as in the program: carried to the user-interface thread.
  void Beep(UINT type) override {
    platform::test::TestBackend::Beep(type);
    BeepOnWindow(type);
  }
  void UpdateStarted() override {
    platform::test::TestBackend::UpdateStarted();
    Record(true);
  }
  void UpdateEnded() override {
    platform::test::TestBackend::UpdateEnded();
    Record(false);
  }

 private:
  void Record(bool started) {
    const DWORD tick = updateMarks.back().tick;
    CallOnUiThread([&] { m_window.RecordUpdate(started, tick); });
  }

  HeadlessBackend& m_window;
};

}  // namespace framework::test
