// What becomes of the user's commands while a handler runs on the handler thread: OK, Cancel,
// Escape, the close button and timer ticks are refused (and taken once it has returned); a
// click on any other button waits for it and is delivered once it has returned, in order, if
// its button is enabled then, and dropped if not.
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "framework_fixture.h"

namespace framework_test {
namespace {

using framework::CommandOutcome;

constexpr int kWork = 1009;
constexpr int kOther = 1010;
constexpr int kThird = 1011;
constexpr UINT_PTR kTimer = 1;
constexpr UINT kCaptionOkDialogId = kDialogId + 1;

// What the Work handler does to the other buttons before it returns.
enum class AtReturn { kNothing, kDisableOther, kEnableOther };

class GuardedDlg : public CDialog {
 public:
  GuardedDlg(UINT id, framework::test::HeadlessBackend& window, std::vector<UserAction> tried,
             AtReturn atReturn)
      : CDialog(id), m_window(window), m_tried(std::move(tried)), m_atReturn(atReturn) {}

  std::vector<std::string> calls;
  std::vector<CommandOutcome> outcomesDuringWork;
  bool ranOnTheTestsThread = false;

  void OnWork() {
    Call("Work");
    if (calls.size() > 1) return;
    // The user tries the actions while the handler runs (a device hook would do it from here).
    for (const UserAction& action : m_tried) outcomesDuringWork.push_back(m_window.Inject(action));
    if (m_atReturn == AtReturn::kDisableOther) GetDlgItem(kOther)->EnableWindow(FALSE);
    if (m_atReturn == AtReturn::kEnableOther) GetDlgItem(kOther)->EnableWindow(TRUE);
  }
  // Other disables the third button: a click on it queued behind Other's is dropped.
  void OnOther() {
    Call("Other");
    if (CWnd* third = GetDlgItem(kThird)) third->EnableWindow(FALSE);
  }
  void OnThird() { Call("Third"); }
  void OnTimer(UINT_PTR nIDEvent) {
    Call("Timer");
    CDialog::OnTimer(nIDEvent);
  }
  void OnOK() override {
    calls.push_back("OK");
    CDialog::OnOK();
  }
  void OnCancel() override {
    calls.push_back("Cancel");
    CDialog::OnCancel();
  }

  DECLARE_MESSAGE_MAP()

 private:
  void Call(const char* name) {
    calls.push_back(name);
    if (std::this_thread::get_id() == m_testsThread) ranOnTheTestsThread = true;
  }

  framework::test::HeadlessBackend& m_window;
  std::vector<UserAction> m_tried;
  AtReturn m_atReturn;
  std::thread::id m_testsThread = std::this_thread::get_id();
};

BEGIN_MESSAGE_MAP(GuardedDlg, CDialog)
ON_BN_CLICKED(kWork, &GuardedDlg::OnWork)
ON_BN_CLICKED(kOther, &GuardedDlg::OnOther)
ON_BN_CLICKED(kThird, &GuardedDlg::OnThird)
ON_WM_TIMER()
END_MESSAGE_MAP()

struct GuardCase {
  const char* name;
  UINT dialogId;
  std::vector<UserAction> tried;  // while Work runs
  std::vector<CommandOutcome> outcomes;
  std::vector<std::string> calls;  // with Work's own first
  int result;                      // -1: the scripted user ran out, nothing ended the dialog
  bool triedAgainAfter = false;    // the first action is tried again once Work has returned
  AtReturn atReturn = AtReturn::kNothing;
  bool otherStartsDisabled = false;
};

void PrintTo(const GuardCase& c, std::ostream* out) {
  *out << c.name;
}

ControlTemplate DisabledButton(int id) {
  ControlTemplate button = Button(id);
  button.style |= WS_DISABLED;
  return button;
}

class BusyGuardTest : public FrameworkTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(BusyGuardTest, WhatBecomesOfACommandGivenWhileAHandlerRuns) {
  const GuardCase& c = GetParam();
  const ControlTemplate other = c.otherStartsDisabled ? DisabledButton(kOther) : Button(kOther);
  framework::RegisterDialogTemplate(
      MakeTemplate(kDialogId, {Button(kWork), other, Button(kThird)}));
  framework::RegisterDialogTemplate(
      MakeTemplate(kCaptionOkDialogId, {Button(kWork), other, Button(kThird)}, WS_EX_CAPTIONOKBTN));
  GuardedDlg dialog(c.dialogId, window, c.tried, c.atReturn);
  window.Call([&] { dialog.SetTimer(kTimer, 500); });
  window.Press(kWork);
  if (c.triedAgainAfter) window.Queue(c.tried.front());

  EXPECT_EQ(dialog.DoModal(), c.result);
  EXPECT_EQ(dialog.outcomesDuringWork, c.outcomes);
  EXPECT_EQ(dialog.calls, c.calls);
  EXPECT_FALSE(dialog.ranOnTheTestsThread);
}

using O = CommandOutcome;

INSTANTIATE_TEST_SUITE_P(
    Cases, BusyGuardTest,
    ::testing::Values(
        // The close guard: refused while the handler runs, taken once it has returned.
        GuardCase{
            "Ok", kDialogId, {UserAction::Press(IDOK)}, {O::kBusy}, {"Work", "OK"}, IDOK, true},
        GuardCase{"Cancel",
                  kDialogId,
                  {UserAction::Press(IDCANCEL)},
                  {O::kBusy},
                  {"Work", "Cancel"},
                  IDCANCEL,
                  true},
        GuardCase{"Escape",
                  kDialogId,
                  {UserAction::Escape()},
                  {O::kBusy},
                  {"Work", "Cancel"},
                  IDCANCEL,
                  true},
        GuardCase{"Close",
                  kDialogId,
                  {UserAction::Close()},
                  {O::kBusy},
                  {"Work", "Cancel"},
                  IDCANCEL,
                  true},
        GuardCase{"CaptionOkClose",
                  kCaptionOkDialogId,
                  {UserAction::Close()},
                  {O::kBusy},
                  {"Work", "OK"},
                  IDOK,
                  true},
        GuardCase{"TimerTick",
                  kDialogId,
                  {UserAction::Tick(kTimer)},
                  {O::kBusy},
                  {"Work", "Timer"},
                  -1,
                  true},
        // A click waits for the handler and is delivered once it has returned.
        GuardCase{"OtherButton",
                  kDialogId,
                  {UserAction::Press(kOther)},
                  {O::kQueued},
                  {"Work", "Other"},
                  -1},
        GuardCase{"SameButton",
                  kDialogId,
                  {UserAction::Press(kWork)},
                  {O::kQueued},
                  {"Work", "Work"},
                  -1},
        // In order, each once the one before has returned; a click on a button disabled by
        // then is dropped.
        GuardCase{"ClicksInOrder",
                  kDialogId,
                  {UserAction::Press(kThird), UserAction::Press(kOther), UserAction::Press(kThird)},
                  {O::kQueued, O::kQueued, O::kQueued},
                  {"Work", "Third", "Other"},
                  -1},
        GuardCase{"ButtonDisabledBeforeTheHandlerReturns",
                  kDialogId,
                  {UserAction::Press(kOther)},
                  {O::kQueued},
                  {"Work"},
                  -1,
                  false,
                  AtReturn::kDisableOther},
        GuardCase{"ButtonEnabledBeforeTheHandlerReturns",
                  kDialogId,
                  {UserAction::Press(kOther)},
                  {O::kQueued},
                  {"Work", "Other"},
                  -1,
                  false,
                  AtReturn::kEnableOther,
                  true},
        // Mixed: the close guard refuses OK, the click behind it still comes.
        GuardCase{"OkThenClick",
                  kDialogId,
                  {UserAction::Press(IDOK), UserAction::Press(kOther)},
                  {O::kBusy, O::kQueued},
                  {"Work", "Other"},
                  -1}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

// The record shows each decision where it happened; a queued click's delivery follows the
// handler's last window operation.
TEST_F(FrameworkTest, TheRecordShowsAQueuedClickDeliveredAfterTheHandlersLastOperation) {
  framework::RegisterDialogTemplate(MakeTemplate(kDialogId, {Button(kWork), Button(kOther)}));
  GuardedDlg dialog(kDialogId, window, {UserAction::Press(kOther)}, AtReturn::kDisableOther);
  window.Press(kWork);
  window.Press(kOther);  // once Work has returned: disabled by then

  dialog.DoModal();
  std::vector<std::pair<EventKind, int>> record;
  for (const auto& e : window.Events()) {
    if (e.kind != EventKind::Refresh && e.kind != EventKind::Shown && e.kind != EventKind::Ended)
      record.emplace_back(e.kind, e.id);
  }
  EXPECT_EQ(record, (std::vector<std::pair<EventKind, int>>{{EventKind::Command, kWork},
                                                            {EventKind::CommandQueued, kOther},
                                                            {EventKind::Enable, kOther},
                                                            {EventKind::CommandRefused, kOther},
                                                            {EventKind::CommandRefused, kOther}}));
  const auto refused = window.EventsOf(EventKind::CommandRefused);
  EXPECT_EQ(refused.at(0).value, static_cast<int>(O::kDisabled));
  EXPECT_EQ(refused.at(1).value, static_cast<int>(O::kDisabled));
}

}  // namespace
}  // namespace framework_test
