// The update guard, under which the machine holds back stop signals and a shutdown: it spans the
// whole update, from before its first AT command to after its last status text and beep, on
// success and on a failure ending alike, and no check that refuses the update takes it.
#include <algorithm>
#include <string>
#include <vector>

#include "../support/loader_fixture.h"
#include "sim/wire_log.h"

namespace {

using framework::test::EventKind;

struct GuardCase {
  const char* name;
  std::vector<sim::ReplyFaultRule> faults;
  int result;  // of the dialog: IDOK after a successful update
  std::wstring lastStatus;
  UINT lastBeep;
};

void PrintTo(const GuardCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateGuardTest : public LoaderTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(UpdateGuardTest, SpansTheWholeUpdate) {
  const GuardCase& c = GetParam();
  AttachModem();
  AcceptAndDiscover();
  window.Call([&] {
    model().GetFaults().replyFaults = c.faults;
    model().GetWireLog()->Clear();  // the discovery's requests
  });
  window.Press(IDC_DOWNLOAD);
  EXPECT_EQ(RunDialog(), c.result);

  const auto& marks = machine.updateMarks;
  ASSERT_EQ(marks.size(), 2u);
  ASSERT_TRUE(marks[0].started);
  ASSERT_FALSE(marks[1].started);
  // On the line: from before the first byte of the update's first AT command to after the last
  // byte of its last request.
  const auto requests = model().GetWireLog()->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(std::string(requests.front().payload.begin(), requests.front().payload.end()),
            "AT$KXMODE=RESET\r");
  EXPECT_LE(marks[0].atUs, requests.front().firstUs);
  EXPECT_GE(marks[1].atUs, requests.back().lastUs);
  EXPECT_EQ(marks[0].tick, static_cast<DWORD>(marks[0].atUs / 1000));

  // In the window: everything the update shows, from Download disabled to its last status
  // text and beep, lies between the start and the end.
  const auto& events = window.Events();
  const auto at = [&](auto match) {
    return std::find_if(events.begin(), events.end(), match) - events.begin();
  };
  const auto download =
      at([](const auto& e) { return e.kind == EventKind::Command && e.id == IDC_DOWNLOAD; });
  const auto started = at([](const auto& e) { return e.kind == EventKind::UpdateStarted; });
  const auto ended = at([](const auto& e) { return e.kind == EventKind::UpdateEnded; });
  ASSERT_LT(download, started);
  ASSERT_LT(started, ended);
  ASSERT_LT(ended, static_cast<std::ptrdiff_t>(events.size()));
  int shown = 0;
  for (auto i = download + 1; i < static_cast<std::ptrdiff_t>(events.size()); ++i) {
    const auto kind = events[i].kind;
    if (kind != EventKind::Refresh && kind != EventKind::Enable && kind != EventKind::ProgressPos &&
        kind != EventKind::Beep)
      continue;
    ++shown;
    EXPECT_GT(i, started) << ToString(kind) << " before the guard";
    EXPECT_LT(i, ended) << ToString(kind) << " after the guard";
  }
  EXPECT_GT(shown, 0);
  const auto last = std::find_if(events.rend() - ended, events.rend(),
                                 [](const auto& e) { return e.kind == EventKind::Refresh; });
  ASSERT_NE(last, events.rend());
  EXPECT_EQ(last->texts.at(IDC_STATUS), c.lastStatus);
  ASSERT_FALSE(Beeps().empty());
  EXPECT_EQ(Beeps().back(), c.lastBeep);
}

INSTANTIATE_TEST_SUITE_P(
    Update, UpdateGuardTest,
    ::testing::Values(GuardCase{"Success", {}, IDOK, L"Download OK!!!", MB_OK},
                      GuardCase{"NvBackupFails",
                                {{0x26, sim::ReplyFault::kSilent, sim::Faults::kAlways}},
                                -1,
                                L"Error! NV Backup",
                                MB_ICONEXCLAMATION},
                      GuardCase{"NvRestoreFails",
                                {{0x27, sim::ReplyFault::kRefused, sim::Faults::kAlways}},
                                -1,
                                L"Error! NV Restore",
                                MB_ICONEXCLAMATION}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  BYTE acLine;
  bool powerUnreadable;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedUpdateGuardTest : public LoaderTest,
                               public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedUpdateGuardTest, NoUpdateNoGuard) {
  const RefusedCase& c = GetParam();
  AttachModem();
  machine.SetAcLine(c.acLine);
  if (c.powerUnreadable) machine.FailNext(platform::test::Fault::Power);
  AcceptAndDiscover();
  window.Press(IDC_DOWNLOAD);
  RunDialog();
  EXPECT_TRUE(machine.updateMarks.empty());
  EXPECT_TRUE(window.EventsOf(EventKind::UpdateStarted).empty());
}

INSTANTIATE_TEST_SUITE_P(Update, RefusedUpdateGuardTest,
                         ::testing::Values(RefusedCase{"OnBattery", AC_LINE_OFFLINE, false},
                                           RefusedCase{"PowerUnreadable", AC_LINE_ONLINE, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
