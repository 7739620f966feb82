// Message maps: the derived class's entry wins, an id it does not handle falls to its base,
// an empty map chains through, OK and Cancel reach the dialog's virtual handlers.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework_fixture.h"

namespace framework_test {
namespace {

constexpr int kButtonA = 1001;
constexpr int kButtonB = 1002;
constexpr int kButtonC = 1003;
// The timer id, which OnTimer records as "Derived::Timer 7".
constexpr UINT_PTR kTimer = 7;

// Records every handler it reaches in `calls`. OnOK and OnCancel record first and then end the
// dialog through the base, which gives the IDOK and IDCANCEL results.
class BaseDlg : public CDialog {
 public:
  BaseDlg() : CDialog(kDialogId) {}
  std::vector<std::string> calls;

  void OnA() { calls.push_back("Base::A"); }
  void OnB() { calls.push_back("Base::B"); }
  // Virtual and outside the map: Press(IDOK) reaches it even through EmptyMapDlg.
  void OnOK() override {
    calls.push_back("OK");
    CDialog::OnOK();
  }
  void OnCancel() override {
    calls.push_back("Cancel");
    CDialog::OnCancel();
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseDlg, CDialog)
ON_BN_CLICKED(kButtonA, &BaseDlg::OnA)
ON_BN_CLICKED(kButtonB, &BaseDlg::OnB)
END_MESSAGE_MAP()

class DerivedDlg : public BaseDlg {
 public:
  // Hides BaseDlg::OnA without being virtual. Only the derived map's entry for kButtonA makes a
  // press reach this version.
  void OnA() { calls.push_back("Derived::A"); }
  void OnC() { calls.push_back("Derived::C"); }
  void OnTimer(UINT nIDEvent) {
    calls.push_back("Derived::Timer " + std::to_string(nIDEvent));
    // Passing on to the base's default handling is the only effect beyond the record; BaseDlg has
    // no timer entry, so Base records nothing for a tick.
    BaseDlg::OnTimer(nIDEvent);
  }

  DECLARE_MESSAGE_MAP()
};

// Searched first, then chained to BaseDlg's map for kButtonB.
BEGIN_MESSAGE_MAP(DerivedDlg, BaseDlg)
ON_BN_CLICKED(kButtonA, &DerivedDlg::OnA)
ON_BN_CLICKED(kButtonC, &DerivedDlg::OnC)
ON_WM_TIMER()
END_MESSAGE_MAP()

// Adds nothing: everything goes to BaseDlg's map.
class EmptyMapDlg : public BaseDlg {
 public:
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(EmptyMapDlg, BaseDlg)
END_MESSAGE_MAP()

struct DispatchCase {
  const char* name;
  std::function<std::unique_ptr<BaseDlg>()> make;
  UserAction action;
  std::vector<std::string> calls;
  // An action that does not end the dialog leaves the scripted user without input, and DoModal
  // then returns -1.
  int result;  // -1: the scripted user ran out, nothing ended the dialog
};

void PrintTo(const DispatchCase& c, std::ostream* out) {
  *out << c.name;
}

// Each factory returns a BaseDlg pointer, so dispatch depends only on the map of the dynamic type.
std::unique_ptr<BaseDlg> Base() {
  return std::make_unique<BaseDlg>();
}
std::unique_ptr<BaseDlg> Derived() {
  return std::make_unique<DerivedDlg>();
}
std::unique_ptr<BaseDlg> EmptyMap() {
  return std::make_unique<EmptyMapDlg>();
}

class MessageMapTest : public FrameworkTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(MessageMapTest, DispatchesToTheFirstMatchingEntryFromTheDerivedClassDown) {
  const DispatchCase& c = GetParam();
  // All three buttons exist in every case, so a press on kButtonC through Base reaches a real
  // control that has no entry.
  framework::RegisterDialogTemplate(
      MakeTemplate(kDialogId, {Button(kButtonA), Button(kButtonB), Button(kButtonC)}));
  std::unique_ptr<BaseDlg> dialog = c.make();
  // The timer runs in every case; only a class with ON_WM_TIMER hears it.
  window.Call([&] { dialog->SetTimer(kTimer, 100); });
  // Exactly one action is queued per case, after the timer is set.
  window.Queue(c.action);

  EXPECT_EQ(dialog->DoModal(), c.result);
  EXPECT_EQ(dialog->calls, c.calls);
}

// Close ends with Cancel here because MakeTemplate defaults exStyle to 0, without the caption-OK
// style.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageMapTest,
    ::testing::Values(
        DispatchCase{"DerivedEntryWins", Derived, UserAction::Press(kButtonA), {"Derived::A"}, -1},
        DispatchCase{"UnknownIdFallsToBase", Derived, UserAction::Press(kButtonB), {"Base::B"}, -1},
        DispatchCase{
            "IdOnlyTheDerivedHandles", Derived, UserAction::Press(kButtonC), {"Derived::C"}, -1},
        DispatchCase{"BaseDoesNotSeeDerivedIds", Base, UserAction::Press(kButtonC), {}, -1},
        DispatchCase{
            "EmptyMapChainsToBase", EmptyMap, UserAction::Press(kButtonA), {"Base::A"}, -1},
        DispatchCase{
            "TimerReachesOnTimer", Derived, UserAction::Tick(kTimer), {"Derived::Timer 7"}, -1},
        DispatchCase{"TimerWithoutEntryIsBaseHandling", Base, UserAction::Tick(kTimer), {}, -1},
        DispatchCase{"OkReachesVirtualOnOK", EmptyMap, UserAction::Press(IDOK), {"OK"}, IDOK},
        DispatchCase{
            "EscapeReachesVirtualOnCancel", Derived, UserAction::Escape(), {"Cancel"}, IDCANCEL},
        DispatchCase{
            "CloseWithoutCaptionOkIsCancel", Base, UserAction::Close(), {"Cancel"}, IDCANCEL}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

// A class that never declares a map (the modem link) uses its base window's.
TEST(MessageMapChain, ClassWithoutItsOwnMapUsesTheBaseWindowsMap) {
  // Declares no map of its own, so GetMessageMap is inherited from CWnd.
  class Plain : public CWnd {};
  Plain plain;
  EXPECT_EQ(plain.GetMessageMap(), CWnd::GetThisMessageMap());
  // CWnd's own map has no entry for an OK click, so OK handling does not rely on a map entry.
  EXPECT_EQ(framework::FindMessageEntry(plain.GetMessageMap(), WM_COMMAND, BN_CLICKED, IDOK),
            nullptr);
}

// The destroy handler runs once, after the modal loop, through the map.
class DestroyDlg : public CDialog {
 public:
  DestroyDlg() : CDialog(kDialogId) {}
  int destroyed = 0;
  bool windowAtDestroy = false;
  void OnDestroy() {
    ++destroyed;
    // m_hWnd is still set while the destroy handler runs, and it is null once DoModal has
    // returned.
    windowAtDestroy = m_hWnd != nullptr;
    CDialog::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DestroyDlg, CDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(FrameworkTest, DestroyHandlerRunsOnceWhileTheWindowStillExists) {
  framework::RegisterDialogTemplate(MakeTemplate(kDialogId, {}));
  DestroyDlg dialog;
  // The Escape is queued before DoModal, so the dialog ends through Cancel and is then destroyed
  // exactly once.
  window.Escape();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.destroyed, 1);
  EXPECT_TRUE(dialog.windowAtDestroy);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

}  // namespace
}  // namespace framework_test
