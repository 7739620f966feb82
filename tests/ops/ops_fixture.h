// The loader's link to the in-process virtual modem on virtual time, with the modem in DM mode
// and offline, as the update has it before the NV backup; the state folder is a fresh one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/progress_recorder.h"
#include "link/modem_link.h"
#include "platform/test/test_backend.h"
#include "sim/in_process_modem.h"
#include "temp_state_folder.h"

class OpsTest : public ::testing::Test {
 protected:
  void Start(sim::Settings settings = {}) {
    modem = std::make_shared<sim::InProcessModem>(std::move(settings), &backend());
    backend().Attach(1, modem);
    model().KeepWireLog(true);
    model().SetObserver([this](const sim::Event& e) {
      if (e.kind == sim::Event::Kind::kDmRequest || e.kind == sim::Event::Kind::kDlRequest) {
        requests.push_back(e.bytes);
        if (onRequest) onRequest(e.bytes);
      }
    });
    ASSERT_TRUE(link.FindModem());
    link.InitModem(nullptr, 0);
    ASSERT_TRUE(link.SetLinkMode(0));
    ASSERT_TRUE(link.GoOffline());
    requests.clear();
    model().GetWireLog()->Clear();
    progress.positions.clear();
    backend().beeps.clear();
    backend().sleeps.clear();
  }

  platform::test::TestBackend& backend() { return scoped.backend; }
  // The requests with this first byte that went out on the wire since Start, heard or not.
  int Sent(BYTE command) const {
    int n = 0;
    for (const auto& r : modem->Model().GetWireLog()->Requests())
      n += !r.payload.empty() && r.payload[0] == command;
    return n;
  }
  sim::Modem& model() { return modem->Model(); }
  // The requests the modem received whose command byte is `command`.
  int Requests(BYTE command) const {
    int n = 0;
    for (const auto& r : requests) n += !r.empty() && r[0] == command;
    return n;
  }

  TempStateFolder state;
  platform::test::ScopedTestBackend scoped;
  std::shared_ptr<sim::InProcessModem> modem;
  ProgressRecorder progress;
  CModemLink link;
  std::vector<std::vector<BYTE>> requests;  // unframed, in order
  std::function<void(const std::vector<BYTE>&)> onRequest;
};
