// update-virtual-seconds: the wall time of a full update of the carried image through the main
// dialog, against the in-process virtual modem on virtual time (goal: under 5 s).
// update-virtual-floor-ratio: the virtual time the update took over the least it can take: every
// pause it makes, and the AT commands whose answers it waits for, with those answers, at the
// line rate (goal: at most 1.01).
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "app/templates.h"
#include "figure_registry.h"
#include "platform/framework/resources.h"
#include "platform/framework/test/headless_backend.h"
#include "platform/framework/test/recording_test_backend.h"
#include "sim/in_process_modem.h"
#include "update/loader_dlg.h"
#include "update/resource.h"

namespace {

using platform::test::LineTimeUs;

constexpr std::uint64_t kMs = 1000;
constexpr std::uint64_t kAnswerBytes = 2;  // "0\r"

struct Run {
  bool ok = false;
  double wallSeconds = NAN;
  std::uint64_t virtualUs = 0;
  std::uint64_t floorUs = 0;
};

const Run& Update() {
  static Run run;
  static bool done = false;
  if (done) return run;
  done = true;

  framework::test::ScopedHeadlessBackend window;
  framework::test::RecordingTestBackend machine(window);
  platform::Install(&machine);
  app::RegisterResources();
  auto modem = std::make_shared<sim::InProcessModem>(sim::Settings{}, &machine);
  machine.Attach(1, modem);
  modem->Model().KeepWireLog(true);

  std::uint64_t virtualStart = 0;
  std::size_t sleepsBefore = 0;
  auto wallStart = std::chrono::steady_clock::now();
  window.Press(IDOK);
  window.Tick(1);
  window.Call([&] {
    modem->Model().GetWireLog()->Clear();
    sleepsBefore = machine.sleeps.size();
    virtualStart = machine.Clock().NowUs();
    wallStart = std::chrono::steady_clock::now();
  });
  window.Press(IDC_DOWNLOAD);
  {
    CLoaderDlg dlg;
    run.ok = dlg.DoModal() == IDOK;
  }
  run.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  run.virtualUs = machine.Clock().NowUs() - virtualStart;

  for (std::size_t i = sleepsBefore; i < machine.sleeps.size(); ++i)
    run.floorUs += machine.sleeps[i] * kMs;
  for (const auto& r : modem->Model().GetWireLog()->Requests()) {
    if (r.form != sim::WireRequest::Form::kAtText) continue;
    // The modem's initialisation sends its two commands without waiting for their answers.
    const std::string text(r.payload.begin(), r.payload.end());
    if (text == "ATE0V0\r" || text == "AT$KXMODE=OFFLINE\r") continue;
    run.floorUs += LineTimeUs(r.payload.size() + kAnswerBytes, r.baud);
  }
  platform::Install(nullptr);
  framework::ClearResources();
  return run;
}

}  // namespace

namespace bench {
double UpdateVirtualMicroseconds() {
  return Update().ok ? static_cast<double>(Update().virtualUs) : NAN;
}
}  // namespace bench

namespace {

double UpdateVirtualSeconds() {
  return Update().ok ? Update().wallSeconds : NAN;
}

double UpdateVirtualFloorRatio() {
  if (!Update().ok || Update().floorUs == 0) return NAN;
  return static_cast<double>(Update().virtualUs) / static_cast<double>(Update().floorUs);
}

const bool kSeconds = bench::RegisterFigure("update-virtual-seconds", &UpdateVirtualSeconds);
const bool kRatio = bench::RegisterFigure("update-virtual-floor-ratio", &UpdateVirtualFloorRatio);

}  // namespace
