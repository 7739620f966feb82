// The loader's main dialog on the headless window backend, with the in-process virtual modem
// behind COM1 (or another port) on virtual time and a fresh state folder. A test queues what the
// user does (Accept, the discovery tick, Download, ...) and runs the dialog modally.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ops/temp_state_folder.h"
#include "app/templates.h"
#include "platform/framework/resources.h"
#include "platform/framework/test/headless_backend.h"
#include "platform/framework/test/recording_test_backend.h"
#include "sim/in_process_modem.h"
#include "update/loader_dlg.h"
#include "update/resource.h"

class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() : machine(window) {
    platform::Install(&machine);
    app::RegisterResources();
    g_bBusy = false;
  }
  ~LoaderTest() override {
    platform::Install(nullptr);
    framework::ClearResources();
  }

  void AttachModem(sim::Settings settings = {}, int port = 1) {
    modem = std::make_shared<sim::InProcessModem>(std::move(settings), &machine);
    machine.Attach(port, modem);
    modem->Model().KeepWireLog(true);
  }
  sim::Modem& model() { return modem->Model(); }

  // The user accepts the disclaimer and the discovery timer fires.
  void AcceptAndDiscover() {
    window.Press(IDOK);
    window.Tick(1);
  }
  int RunDialog() {
    CLoaderDlg dlg;
    return dlg.DoModal();
  }

  // The status texts as they were shown, each change once.
  std::vector<std::wstring> StatusTexts() const {
    std::vector<std::wstring> shown;
    for (const auto& text : window.RefreshedTexts(IDC_STATUS))
      if (shown.empty() || shown.back() != text) shown.push_back(text);
    return shown;
  }
  // The beeps, in order.
  std::vector<UINT> Beeps() const {
    std::vector<UINT> beeps;
    for (const auto& e : window.EventsOf(framework::test::EventKind::Beep))
      beeps.push_back(static_cast<UINT>(e.id));
    return beeps;
  }

  TempStateFolder state;
  framework::test::ScopedHeadlessBackend window;
  framework::test::RecordingTestBackend machine;
  std::shared_ptr<sim::InProcessModem> modem;
};
