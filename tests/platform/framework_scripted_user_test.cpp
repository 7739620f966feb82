// The headless backend's scripted user and record, over the dialog's life: the innermost dialog
// takes the next action, a dialog still showing when the actions run out ends with -1, timers
// fire only while started, and a dialog ended during its initialisation never shows.
#include <vector>

#include "framework_fixture.h"
#include "platform/framework/test/recording_test_backend.h"
#include "platform/services.h"

namespace framework_test {
namespace {

constexpr UINT kOuterId = 102;
constexpr UINT kInnerId = 130;
constexpr UINT kIconId = 128;
// The timer id the outer dialog starts with a 500 ms period; ticks for any other id, or for this
// one once killed, are recorded as refused rather than delivered.
constexpr UINT_PTR kTimer = 1;

// Runs the inner dialog from its initialisation, as the loader runs its disclaimer; refusal
// ends it at once.
class OuterDlg : public CDialog {
 public:
  OuterDlg() : CDialog(kOuterId) {}
  int innerResult = 0;

  // The inner dialog runs modally before the base initialisation, so all its events precede the
  // outer dialog's first Refresh. If the inner result is not IDOK, the outer dialog ends itself
  // with IDOK and returns early. That skips the base initialisation, the icon, the centring and
  // the timer, so it is never shown.
  BOOL OnInitDialog() override {
    CDialog inner(kInnerId);
    // Being innermost while it runs, the inner dialog takes the next scripted action: a Press
    // gives its id, an Escape gives IDCANCEL.
    innerResult = inner.DoModal();
    if (innerResult != IDOK) {
      EndDialog(IDOK);
      return TRUE;
    }
    // Records the outer Refresh that puts the template's "status" into control 1033. The Icon,
    // Centred and TimerStarted events follow in the order of the next three calls.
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
    // Keeps only each event's kind and dialog, so the expectation below checks order and ownership
    // without details.
    std::vector<std::pair<EventKind, UINT>> outline;
    for (const auto& event : window.Events()) outline.emplace_back(event.kind, event.dialog);
    return outline;
  }
};

TEST_F(ScriptedUserTest, InnermostDialogTakesTheNextActionAndTheLastOneEndsWithMinusOne) {
  OuterDlg dialog;
  // The Tick is left for the outer dialog because the inner one has already ended. Once the outer
  // dialog's loop finds no actions left, DoModal gives -1.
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
  // SetIcon with TRUE is recorded as the big icon, the same handle the registry hands out for
  // kIconId.
  EXPECT_EQ(window.Icon(true), framework::FindIcon(kIconId));
  EXPECT_EQ(window.Text(1033), L"status");
}

TEST_F(ScriptedUserTest, DialogEndedDuringItsInitialisationNeverShows) {
  OuterDlg dialog;
  // The Escape makes the inner dialog return IDCANCEL, so the outer ends with IDOK during
  // initialisation. One Shown (the inner's) and one pending action remain.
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
  // Refused because id 2 was never started. The Tick after it is delivered, and the Call that
  // follows kills the timer, so the last Tick is refused too.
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
  // Both cases give -1: a missing template here, then a missing backend below even with the
  // template registered.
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
  // The pointer to the local dialog is cleared before the dialog is destroyed. Returning FALSE
  // here goes with the test's expectation that Run returns 0.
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
  // Run uses this second backend only while InitInstance runs: its queued Escape gives IDCANCEL,
  // and `window` is current again afterwards.
  framework::test::HeadlessBackend other;
  other.Escape();
  RunApp app;
  EXPECT_EQ(framework::Run(other), 0);
  EXPECT_EQ(app.ran, 1);
  EXPECT_EQ(app.result, IDCANCEL);
  EXPECT_EQ(framework::CurrentWindowBackend(), &window);
  // An icon registered with no images still gets a non-null handle; an unregistered id gives
  // nullptr.
  framework::RegisterIcon(128, {});
  EXPECT_EQ(app.LoadIcon(128), framework::FindIcon(128));
  EXPECT_NE(app.LoadIcon(128), nullptr);
  EXPECT_EQ(app.LoadIcon(129), nullptr);
}

// The machine's beeps join the window's record, in order with what the handler shows.
class BeepDlg : public CDialog {
 public:
  BeepDlg() : CDialog(kDialogId) {}
  CString m_strStatus = L"ready";
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1033, m_strStatus); }
  afx_msg void OnWarn() {
    m_strStatus = L"warned";
    // The refresh comes before the beep, so the record shows Refresh then Beep within the
    // Command's handling.
    UpdateData(FALSE);
    MessageBeep(MB_ICONEXCLAMATION);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BeepDlg, CDialog)
ON_BN_CLICKED(1009, &BeepDlg::OnWarn)
END_MESSAGE_MAP()

TEST_F(FrameworkTest, MachineBeepsJoinTheRecordInOrder) {
  // Beeps pass through the platform to this backend, which adds them to `window`'s record. It is
  // uninstalled before the checks.
  framework::test::RecordingTestBackend machine(window);
  platform::Install(&machine);
  framework::RegisterDialogTemplate(MakeTemplate(kDialogId, {Button(1009), Edit(1033)}));
  BeepDlg dialog;
  window.Press(1009);
  dialog.DoModal();
  platform::Install(nullptr);

  std::vector<EventKind> kinds;
  for (const auto& event : window.Events()) kinds.push_back(event.kind);
  EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::Refresh, EventKind::Shown, EventKind::Command,
                                           EventKind::Refresh, EventKind::Beep, EventKind::Ended}));
  // A Beep event's id holds the beep type given to MessageBeep.
  EXPECT_EQ(window.EventsOf(EventKind::Beep).at(0).id, static_cast<int>(MB_ICONEXCLAMATION));
  EXPECT_EQ(machine.beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
  EXPECT_EQ(window.Text(1033), L"warned");
}

}  // namespace
}  // namespace framework_test
