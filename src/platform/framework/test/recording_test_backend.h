// The test machine (virtual time, in-process devices) whose beeps and update starts and ends also
// go into a headless backend's record, so that a test sees them in order with the refreshes.
#pragma once

#include "platform/framework/test/headless_backend.h"
#include "platform/test/test_backend.h"

namespace framework::test {

class RecordingTestBackend : public platform::test::TestBackend {
 public:
  explicit RecordingTestBackend(HeadlessBackend& window) : m_window(window) {}

  void Beep(UINT type) override {
    platform::test::TestBackend::Beep(type);
    m_window.RecordBeep(type);
  }
  void UpdateStarted() override {
    platform::test::TestBackend::UpdateStarted();
    m_window.RecordUpdate(true, updateMarks.back().tick);
  }
  void UpdateEnded() override {
    platform::test::TestBackend::UpdateEnded();
    m_window.RecordUpdate(false, updateMarks.back().tick);
  }

 private:
  HeadlessBackend& m_window;
};

}  // namespace framework::test
