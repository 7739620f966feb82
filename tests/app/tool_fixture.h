// The terminal tools (vkm310-nv, vkm310-loader --recover) on the test machine: a fresh state
// folder, the in-process virtual modem behind a COM port, and the tools' output and input.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "../ops/temp_state_folder.h"
#include "platform/test/test_backend.h"
#include "sim/in_process_modem.h"

class ToolTest : public ::testing::Test {
 protected:
  void AttachModem(sim::Settings settings = {}, int port = 1) {
    modem = std::make_shared<sim::InProcessModem>(std::move(settings), &scoped.backend);
    scoped.backend.Attach(port, modem);
    model().KeepWireLog(true);
  }
  sim::Modem& model() { return modem->Model(); }

  TempStateFolder state;
  platform::test::ScopedTestBackend scoped;
  std::shared_ptr<sim::InProcessModem> modem;
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream noAnswer;
};
