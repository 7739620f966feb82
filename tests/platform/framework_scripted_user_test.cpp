// The headless backend's scripted user and record, over the dialog's life: the innermost dialog
// takes the next action, a dialog still showing when the actions run out ends with -1, timers
// fire only while started, and a dialog ended during its initialisation never shows.
#include <vector>

#include "framework_fixture.h"

namespace framework_test {
namespace {

constexpr UINT kOuterId = 102;
constexpr UINT kInnerId = 130;
constexpr UINT kIconId = 128;
constexpr UINT_PTR kTimer = 1;

// Runs the inner dialog from its initialisation, as the loader runs its disclaimer; refusal
// ends it at once.
class OuterDlg : public CDialog {
 public:
  OuterDlg() : CDialog(kOuterId) {}
  int innerResult = 0;

  BOOL OnInitDialog() override {
    CDialog inner(kInnerId);
    innerResult = inner.DoModal();
    if (innerResult != IDOK) {
      EndDialog(IDOK);
      return TRUE;
    }
    CDialog::OnInitDialog();
    SetIcon(LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIconId)), TRUE);
    CenterWindow();
    SetTimer(kTimer, 500);
    return TRUE;
  }
};

class ScriptedUserTest : public FrameworkTest {
 protected:
  ScriptedUserTest() {
    framework::RegisterDialogTemplate(MakeTemplate(kOuterId, {Edit(1033, L"status")}));
    framework::RegisterDialogTemplate(MakeTemplate(kInnerId, {Button(IDOK), Button(IDCANCEL)}));
    framework::RegisterIcon(kIconId, {{32, 32, std::vector<std::uint32_t>(32 * 32)},
                                      {16, 16, std::vector<std::uint32_t>(16 * 16)}});
  }

  // The kinds and dialogs of the record, without the details.
  std::vector<std::pair<EventKind, UINT>> Outline() const {
    std::vector<std::pair<EventKind, UINT>> outline;
    for (const auto& event : window.Events()) outline.emplace_back(event.kind, event.dialog);
    return outline;
  }
};

TEST_F(ScriptedUserTest, InnermostDialogTakesTheNextActionAndTheLastOneEndsWithMinusOne) {
  OuterDlg dialog;
  window.Press(IDOK);  // taken by the inner dialog
  window.Tick(kTimer);

  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.innerResult, IDOK);
  EXPECT_EQ(window.PendingActions(), 0u);
  EXPECT_EQ(window.LastResult(), -1);
  using K = EventKind;
  EXPECT_EQ(Outline(), (std::vector<std::pair<K, UINT>>{{K::Refresh, kInnerId},
                                                        {K::Shown, kInnerId},
                                                        {K::Command, kInnerId},
                                                        {K::Ended, kInnerId},
                                                        {K::Refresh, kOuterId},
                                                        {K::Icon, kOuterId},
                                                        {K::Centred, kOuterId},
                                                        {K::TimerStarted, kOuterId},
                                                        {K::Shown, kOuterId},
                                                        {K::Tick, kOuterId},
                                                        {K::Ended, kOuterId}}));
  EXPECT_EQ(window.Icon(true), framework::FindIcon(kIconId));
  EXPECT_EQ(window.Text(1033), L"status");
}

TEST_F(ScriptedUserTest, DialogEndedDuringItsInitialisationNeverShows) {
  OuterDlg dialog;
  window.Escape();
  window.Press(IDOK);  // left for nobody: the outer dialog never runs its loop

  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.innerResult, IDCANCEL);
  EXPECT_EQ(window.PendingActions(), 1u);
  EXPECT_EQ(window.EventsOf(EventKind::Shown).size(), 1u);
  EXPECT_TRUE(window.EventsOf(EventKind::TimerStarted).empty());
}

TEST_F(ScriptedUserTest, TicksArriveOnlyWhileTheTimerRuns) {
  OuterDlg dialog;
  window.Press(IDOK);
  window.Tick(kTimer + 1);  // never started
  window.Tick(kTimer);
  window.Call([&] {
    EXPECT_EQ(window.ActiveTimers(), (std::map<UINT_PTR, UINT>{{kTimer, 500}}));
    dialog.KillTimer(kTimer);
  });
  window.Tick(kTimer);  // killed

  dialog.DoModal();
  std::vector<std::pair<EventKind, int>> ticks;
  for (const auto& event : window.Events()) {
    if (event.kind == EventKind::Tick || event.kind == EventKind::TickRefused) {
      ticks.emplace_back(event.kind, event.id);
    }
  }
  EXPECT_EQ(ticks, (std::vector<std::pair<EventKind, int>>{{EventKind::TickRefused, kTimer + 1},
                                                           {EventKind::Tick, kTimer},
                                                           {EventKind::TickRefused, kTimer}}));
  EXPECT_TRUE(window.ActiveTimers().empty());
}

TEST_F(FrameworkTest, DialogThatCannotBeShownReturnsMinusOne) {
  CDialog unknown(kDialogId);  // no template registered
  EXPECT_EQ(unknown.DoModal(), -1);

  framework::RegisterDialogTemplate(MakeTemplate(kDialogId, {}));
  framework::InstallWindowBackend(nullptr);
  EXPECT_EQ(unknown.DoModal(), -1);
  framework::InstallWindowBackend(&window);
  window.Press(IDOK);
  EXPECT_EQ(unknown.DoModal(), IDOK);
}

class RunApp : public CWinApp {
 public:
  int ran = 0;
  BOOL InitInstance() override {
    ++ran;
    CDialog dialog(kDialogId);
    m_pMainWnd = &dialog;
    result = dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
  int result = 0;
};

TEST_F(FrameworkTest, RunCallsInitInstanceWithTheBackendInstalledAndReturns) {
  framework::RegisterDialogTemplate(MakeTemplate(kDialogId, {}));
  framework::test::HeadlessBackend other;
  other.Escape();
  RunApp app;
  EXPECT_EQ(framework::Run(other), 0);
  EXPECT_EQ(app.ran, 1);
  EXPECT_EQ(app.result, IDCANCEL);
  EXPECT_EQ(framework::CurrentWindowBackend(), &window);
}

}  // namespace
}  // namespace framework_test
