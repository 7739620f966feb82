// While a handler runs, OK, Cancel, Escape, the close button, other clicks and timer ticks are
// refused; once it has returned, the same action is taken.
#include <ostream>
#include <string>
#include <vector>

#include "framework_fixture.h"

namespace framework_test {
namespace {

constexpr int kWork = 1009;
constexpr int kOther = 1010;
constexpr UINT_PTR kTimer = 1;
constexpr UINT kCaptionOkDialogId = kDialogId + 1;

class GuardedDlg : public CDialog {
 public:
  GuardedDlg(UINT id, framework::test::HeadlessBackend& window, UserAction tried)
      : CDialog(id), m_window(window), m_tried(std::move(tried)) {}

  std::vector<std::string> calls;
  std::vector<bool> takenDuringWork;

  void OnWork() {
    calls.push_back("Work");
    // The user tries the action while the handler runs (a device hook would do it from here).
    if (calls.size() == 1) takenDuringWork.push_back(m_window.Inject(m_tried));
  }
  void OnOther() { calls.push_back("Other"); }
  void OnTimer(UINT_PTR nIDEvent) {
    calls.push_back("Timer");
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
  framework::test::HeadlessBackend& m_window;
  UserAction m_tried;
};

BEGIN_MESSAGE_MAP(GuardedDlg, CDialog)
ON_BN_CLICKED(kWork, &GuardedDlg::OnWork)
ON_BN_CLICKED(kOther, &GuardedDlg::OnOther)
ON_WM_TIMER()
END_MESSAGE_MAP()

struct GuardCase {
  const char* name;
  UINT dialogId;
  UserAction tried;
  std::string takenAfter;  // what the action does once no handler runs
  int result;
};

void PrintTo(const GuardCase& c, std::ostream* out) {
  *out << c.name;
}

class BusyGuardTest : public FrameworkTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(BusyGuardTest, RefusedWhileAHandlerRunsTakenAfterwards) {
  const GuardCase& c = GetParam();
  framework::RegisterDialogTemplate(MakeTemplate(kDialogId, {Button(kWork), Button(kOther)}));
  framework::RegisterDialogTemplate(
      MakeTemplate(kCaptionOkDialogId, {Button(kWork), Button(kOther)}, WS_EX_CAPTIONOKBTN));
  GuardedDlg dialog(c.dialogId, window, c.tried);
  window.Call([&] { dialog.SetTimer(kTimer, 500); });
  window.Press(kWork);
  window.Queue(c.tried);

  EXPECT_EQ(dialog.DoModal(), c.result);
  EXPECT_EQ(dialog.takenDuringWork, std::vector<bool>{false});
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"Work", c.takenAfter}));
  // The record shows the refusal where it happened: inside the handler's run.
  const auto refused =
      c.tried.kind == UserAction::Kind::Tick ? EventKind::TickRefused : EventKind::CommandRefused;
  EXPECT_EQ(window.EventsOf(refused).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusyGuardTest,
    ::testing::Values(
        GuardCase{"Ok", kDialogId, UserAction::Press(IDOK), "OK", IDOK},
        GuardCase{"Cancel", kDialogId, UserAction::Press(IDCANCEL), "Cancel", IDCANCEL},
        GuardCase{"Escape", kDialogId, UserAction::Escape(), "Cancel", IDCANCEL},
        GuardCase{"Close", kDialogId, UserAction::Close(), "Cancel", IDCANCEL},
        GuardCase{"CaptionOkClose", kCaptionOkDialogId, UserAction::Close(), "OK", IDOK},
        GuardCase{"OtherButton", kDialogId, UserAction::Press(kOther), "Other", -1},
        GuardCase{"SameButton", kDialogId, UserAction::Press(kWork), "Work", -1},
        GuardCase{"TimerTick", kDialogId, UserAction::Tick(kTimer), "Timer", -1}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

}  // namespace
}  // namespace framework_test
