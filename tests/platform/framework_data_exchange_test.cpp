// Data exchange: a refresh pushes each bound member to its own control, a save reads them back,
// and the progress control is attached by the first exchange only; from then on its positions
// and range reach the dialog's bar, also when sent as messages to its window.
#include <string>
#include <vector>

#include "../support/progress_recorder.h"
#include "framework_fixture.h"

namespace framework_test {
namespace {

constexpr int kFirst = 11;
constexpr int kSecond = 12;
constexpr int kThird = 13;
constexpr int kUnbound = 14;
constexpr int kBar = 20;

class BoundDlg : public CDialog {
 public:
  BoundDlg() : CDialog(kDialogId) {}

  CString m_strFirst = L"first";
  CString m_strSecond = L"second";
  CString m_strThird = L"third";
  int missingControl = 0;  // a control id to exchange that the template lacks (0: none)
  HWND barAfterFirstRefresh = nullptr;
  HWND barAfterSecondRefresh = nullptr;
  BOOL secondRefresh = FALSE;

  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kFirst, m_strFirst);
    if (missingControl != 0) DDX_Text(pDX, missingControl, m_strFirst);
    DDX_Text(pDX, kSecond, m_strSecond);
    DDX_Text(pDX, kThird, m_strThird);
    DDX_Control(pDX, kBar, g_ctlProgress);
  }

  BOOL OnInitDialog() override {
    g_ctlProgress.SetPos(40);  // not attached yet: stays with the object
    CDialog::OnInitDialog();
    barAfterFirstRefresh = g_ctlProgress.m_hWnd;
    g_ctlProgress.SetRange(0, 100);
    g_ctlProgress.SetPos(7);
    SendMessageW(g_ctlProgress.m_hWnd, PBM_SETPOS, 9, 0);
    m_strSecond = L"changed";
    secondRefresh = UpdateData(FALSE);
    barAfterSecondRefresh = g_ctlProgress.m_hWnd;
    return TRUE;
  }
};

class DataExchangeTest : public FrameworkTest {
 protected:
  DataExchangeTest() {
    framework::RegisterDialogTemplate(
        MakeTemplate(kDialogId, {Edit(kFirst), Edit(kSecond), Edit(kThird),
                                 Edit(kUnbound, L"template text"), Progress(kBar)}));
  }
};

TEST_F(DataExchangeTest, RefreshPushesEachMemberToItsOwnControl) {
  BoundDlg dialog;
  window.Escape();
  dialog.DoModal();

  const auto refreshes = window.EventsOf(EventKind::Refresh);
  ASSERT_EQ(refreshes.size(), 2u);
  const std::map<int, std::wstring> first{{kFirst, L"first"},
                                          {kSecond, L"second"},
                                          {kThird, L"third"},
                                          {kUnbound, L"template text"},
                                          {kBar, L""}};
  EXPECT_EQ(refreshes[0].texts, first);
  EXPECT_EQ(refreshes[1].texts.at(kSecond), L"changed");
  EXPECT_EQ(refreshes[1].texts.at(kFirst), L"first");
  EXPECT_TRUE(dialog.secondRefresh);
}

TEST_F(DataExchangeTest, OkReadsTheControlsBackIntoTheMembers) {
  BoundDlg dialog;
  window.Call([&] { dialog.GetDlgItem(kThird)->SetWindowTextW(L"typed"); });
  window.Press(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_strThird, L"typed");
  EXPECT_EQ(dialog.m_strFirst, L"first");
}

TEST_F(DataExchangeTest, FirstExchangeAttachesTheProgressControlAndLaterOnesFindItAttached) {
  ProgressRecorder observer;  // sees every position, attached or not
  BoundDlg dialog;
  HWND barControl = nullptr;
  window.Call([&] { barControl = dialog.GetDlgItem(kBar)->m_hWnd; });
  window.Escape();
  dialog.DoModal();

  ASSERT_NE(barControl, nullptr);
  EXPECT_EQ(dialog.barAfterFirstRefresh, barControl);
  EXPECT_EQ(dialog.barAfterSecondRefresh, barControl);
  // The dialog's bar saw only what came after the attachment, the message sent to its window
  // included; the object mirrored all of it.
  EXPECT_EQ(window.ProgressPositions(), (std::vector<int>{7, 9}));
  EXPECT_EQ(observer.positions, (std::vector<int>{40, 7, 9}));
  ASSERT_EQ(window.EventsOf(EventKind::ProgressRange).size(), 1u);
  EXPECT_EQ(window.ProgressRange(), std::make_pair(0, 100));
  // The control went with the dialog: the object is detached and works on alone.
  EXPECT_EQ(g_ctlProgress.m_hWnd, nullptr);
  EXPECT_EQ(g_ctlProgress.SetPos(3), 9);
  EXPECT_EQ(window.ProgressPositions().size(), 2u);
}

TEST_F(DataExchangeTest, MissingControlFailsTheExchangeButTheOthersAreStillPushed) {
  BoundDlg dialog;
  dialog.missingControl = 99;
  window.Press(IDOK);  // the base OK refuses to end on a failed exchange
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(dialog.secondRefresh);
  EXPECT_EQ(window.RefreshedTexts(kThird), (std::vector<std::wstring>{L"third", L"third"}));
}

}  // namespace
}  // namespace framework_test
