// A modem link on the test backend with a scripted device behind COM1.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/progress_recorder.h"
#include "link/modem_link.h"
#include "platform/test/scripted_device.h"
#include "platform/test/test_backend.h"

class LinkTest : public ::testing::Test {
 protected:
  LinkTest() : device(std::make_shared<platform::test::ScriptedDevice>()) {
    backend().Attach(1, device);
  }

  platform::test::TestBackend& backend() { return scoped.backend; }
  std::uint64_t NowMs() { return backend().Clock().NowUs() / 1000; }
  void Open() { ASSERT_TRUE(link.OpenPort(L"COM1:")); }
  // Schedules bytes to arrive `afterMs` from now, as one read.
  void Arrive(const std::string& bytes, std::uint64_t afterMs = 0) {
    backend().Line(1)->Send(backend().Clock().NowUs() + afterMs * 1000,
                            platform::test::Bytes(bytes));
  }
  std::string Written(std::size_t i) {
    const auto& w = device->writes.at(i).bytes;
    return std::string(w.begin(), w.end());
  }

  platform::test::ScopedTestBackend scoped;
  std::shared_ptr<platform::test::ScriptedDevice> device;
  ProgressRecorder progress;
  CModemLink link;
};
