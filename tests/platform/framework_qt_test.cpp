// The Qt window on the offscreen platform: the dialog built from its template, the close
// button and Escape, and a handler on the handler thread whose window operations are done on
// the user-interface thread, in order, while the window stays alive, refuses to close and keeps
// a click for when the handler has returned.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/framework/dialog_units.h"
#include "platform/framework/framework.h"
#include "platform/framework/qt/qt_backend.h"
#include "platform/framework/qt/qt_dialog.h"
#include "platform/framework/stop_signal_routing.h"
#include "platform/framework/ui_thread.h"
#include "platform/linux/linux_backend.h"
#include "platform/services.h"
#include "platform/update_guard.h"
#include "scoped_env.h"

namespace {

using framework::ControlKind;
using framework::ControlTemplate;
using framework::DialogTemplate;

constexpr UINT kLayoutId = 300;
constexpr UINT kWorkId = 301;
constexpr UINT kNoticeId = 133;
constexpr int kWork = 1009;
constexpr int kStatus = 1033;
constexpr int kBar = 1000;

class QtWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "framework_qt_test";
    static char* argv[] = {name, nullptr};
    s_machine = new platform::linux_backend::LinuxBackend();
    platform::Install(s_machine);
    s_machine->SetBeepSink(framework::BeepOnWindow);
    s_window = new framework::qt::QtBackend(argc, argv);
  }
  static void TearDownTestSuite() {
    delete s_window;
    platform::Install(nullptr);
    delete s_machine;
  }

  QtWindowTest() : m_installed(*s_window) { framework::ClearResources(); }
  ~QtWindowTest() override { framework::ClearResources(); }

 public:
  static QDialog& Showing() { return *s_window->ActiveDialog(); }
  template <class Widget>
  static Widget* Find(int id) {
    return Showing().findChild<Widget*>(QString::number(id));
  }

  static platform::linux_backend::LinuxBackend* s_machine;
  static framework::qt::QtBackend* s_window;

 private:
  framework::ScopedWindowBackend m_installed;
};

platform::linux_backend::LinuxBackend* QtWindowTest::s_machine = nullptr;
framework::qt::QtBackend* QtWindowTest::s_window = nullptr;

// Runs `inLoop` once its modal loop runs.
class LoopDlg : public CDialog {
 public:
  LoopDlg(UINT id, std::function<void()> inLoop) : CDialog(id), m_inLoop(std::move(inLoop)) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    QTimer::singleShot(0, [this] { m_inLoop(); });
    return TRUE;
  }

 private:
  std::function<void()> m_inLoop;
};

DialogTemplate LayoutTemplate(DWORD exStyle = 0) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  DialogTemplate dialog;
  dialog.id = kLayoutId;
  dialog.caption = L"Layout";
  dialog.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  dialog.exStyle = exStyle;
  dialog.cx = 139;
  dialog.cy = 134;
  dialog.pointSize = 10;
  dialog.controls = {
      {IDOK, ControlKind::PushButton, L"Accept", 13, 98, 50, 14, child | WS_TABSTOP, 0},
      {IDCANCEL, ControlKind::DefPushButton, L"Cancel", 73, 98, 50, 14, child | WS_TABSTOP, 0},
      {1023, ControlKind::StaticText, L"footer", 7, 116, 125, 8, child | SS_RIGHT, 0},
      {1033, ControlKind::Edit, L"", 8, 62, 123, 12, child | WS_BORDER | ES_READONLY, 0},
      {1031, ControlKind::Edit, L"", 13, 76, 51, 10, child | ES_READONLY | ES_CENTER, 0},
      {1000, ControlKind::ProgressBar, L"Progress1", 7, 88, 124, 8, child | WS_BORDER, 0},
      {1040, ControlKind::Picture, L"", 9, 25, 119, 27, child | SS_BITMAP, kNoticeId},
      {1050, ControlKind::GroupBox, L"License", 5, 12, 126, 48, child, 0},
  };
  return dialog;
}

TEST_F(QtWindowTest, BuildsTheWindowFromTheTemplateInDialogUnits) {
  const DialogTemplate dialogTemplate = LayoutTemplate();
  framework::RegisterDialogTemplate(dialogTemplate);
  framework::RegisterBitmap(kNoticeId, {208, 54, {}, {L"1. First notice.", L"2. Second."}});
  const QFontMetrics metrics(framework::qt::DialogFont(dialogTemplate));
  const auto pixels = [&](const auto& r) {
    const auto p = framework::DialogRectToPixels(
        r.x, r.y, r.cx, r.cy, framework::qt::DialogCharWidth(metrics), metrics.height());
    return QRect(p.x, p.y, p.width, p.height);
  };

  LoopDlg dialog(kLayoutId, [&] {
    QDialog& shown = Showing();
    EXPECT_EQ(shown.windowTitle(), "Layout");
    EXPECT_EQ(shown.size(), pixels(dialogTemplate).size());
    for (const ControlTemplate& control : dialogTemplate.controls) {
      if (control.kind == ControlKind::Picture) continue;
      QWidget* widget = Find<QWidget>(control.id);
      ASSERT_NE(widget, nullptr) << control.id;
      EXPECT_EQ(widget->geometry(), pixels(control)) << control.id;
    }
    // The picture takes its bitmap's size at its place.
    auto* picture = Find<QLabel>(1040);
    EXPECT_EQ(picture->geometry(),
              QRect(pixels(dialogTemplate.controls[6]).topLeft(), QSize(208, 54)));
    EXPECT_TRUE(Find<QPushButton>(IDCANCEL)->isDefault());
    EXPECT_FALSE(Find<QPushButton>(IDOK)->isDefault());
    EXPECT_TRUE(Find<QLineEdit>(1033)->isReadOnly());
    EXPECT_TRUE(Find<QLineEdit>(1033)->hasFrame());
    EXPECT_FALSE(Find<QLineEdit>(1031)->hasFrame());
    EXPECT_TRUE(Find<QLineEdit>(1031)->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(Find<QLabel>(1023)->alignment() & Qt::AlignRight);
    EXPECT_FALSE(Find<QProgressBar>(1000)->isTextVisible());
    EXPECT_EQ(Find<QProgressBar>(1000)->maximum(), 100);
    // The group box frames the picture without covering it.
    EXPECT_EQ(shown.childAt(picture->geometry().center()), picture);
    QTest::keyClick(&shown, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

struct CloseCase {
  const char* name;
  DWORD exStyle;
  bool escape;  // Escape; otherwise the title-bar close button
  int result;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
  *out << c.name;
}

class QtCloseTest : public QtWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(QtCloseTest, EscapeIsCancelAndCloseFollowsTheCaptionOkButton) {
  const CloseCase& c = GetParam();
  framework::RegisterDialogTemplate(LayoutTemplate(c.exStyle));
  LoopDlg dialog(kLayoutId, [&] {
    if (c.escape) {
      QTest::keyClick(&Showing(), Qt::Key_Escape);
    } else {
      Showing().close();
    }
  });
  EXPECT_EQ(dialog.DoModal(), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QtCloseTest,
    ::testing::Values(CloseCase{"Escape", 0, true, IDCANCEL},
                      CloseCase{"Close", 0, false, IDCANCEL},
                      CloseCase{"CaptionOkEscape", WS_EX_CAPTIONOKBTN, true, IDCANCEL},
                      CloseCase{"CaptionOkClose", WS_EX_CAPTIONOKBTN, false, IDOK}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// --- A handler on the handler thread ---------------------------------------------------------

// Who did what, on which thread, in the order it happened.
class Log {
 public:
  explicit Log(std::thread::id uiThread) : m_uiThread(uiThread) {}
  void Add(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back((std::this_thread::get_id() == m_uiThread ? "ui " : "worker ") + what);
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
  }

 private:
  std::thread::id m_uiThread;
  std::mutex m_mutex;
  std::vector<std::string> m_entries;
};

// Holds the handler until the test lets it go (with a bound, so that a broken run fails
// instead of hanging).
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_opened.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_opened.wait_for(lock, std::chrono::seconds(10), [&] { return m_open; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_opened;
  bool m_open = false;
};

class WorkDlg : public CDialog {
 public:
  WorkDlg(Log& log, std::function<void()> inLoop)
      : CDialog(kWorkId), m_log(log), m_inLoop(std::move(inLoop)) {}

  CString m_strStatus = L"idle";
  Gate gate;
  bool endFirst = false;  // the handler ends the dialog before its last operations
  std::atomic<int> works{0};
  std::atomic<int> cancels{0};
  std::atomic<bool> finished{false};
  std::atomic<bool> gateOpened{true};

  void DoDataExchange(CDataExchange* pDX) override {
    m_log.Add("exchange");
    DDX_Text(pDX, kStatus, m_strStatus);
    DDX_Control(pDX, kBar, g_ctlProgress);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    QTimer::singleShot(0, [this] { m_inLoop(); });
    return TRUE;
  }
  void OnCancel() override {
    ++cancels;
    CDialog::OnCancel();
  }

  void OnWork() {
    if (++works > 1) {
      m_log.Add("handler again");  // the click given while the first run ran
      return;
    }
    m_log.Add("handler");
    if (endFirst) {
      EndDialog(IDOK);
      m_strStatus = L"after the end";
      UpdateData(FALSE);
      // Long enough for DoModal to return, were it not waiting for the handler.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
      return;
    }
    for (int step = 1; step <= 3; ++step) {
      m_strStatus.Format(L"step %d", step);
      m_log.Add("refresh " + std::to_string(step));
      UpdateData(FALSE);
      m_log.Add("set " + std::to_string(step * 30));
      g_ctlProgress.SetPos(step * 30);
      if (step == 1) gateOpened = gate.Wait();
      m_log.Add("after " + std::to_string(step * 30));
    }
    MessageBeep(MB_OK);
    m_log.Add("done");
  }

  DECLARE_MESSAGE_MAP()

 private:
  Log& m_log;
  std::function<void()> m_inLoop;
};

BEGIN_MESSAGE_MAP(WorkDlg, CDialog)
ON_BN_CLICKED(kWork, &WorkDlg::OnWork)
END_MESSAGE_MAP()

DialogTemplate WorkTemplate() {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  DialogTemplate dialog;
  dialog.id = kWorkId;
  dialog.caption = L"Work";
  dialog.style = WS_POPUP | WS_CAPTION;
  dialog.cx = 139;
  dialog.cy = 60;
  dialog.controls = {
      {kWork, ControlKind::PushButton, L"Work", 8, 8, 50, 14, child, 0},
      {kStatus, ControlKind::Edit, L"", 8, 26, 123, 12, child | WS_BORDER | ES_READONLY, 0},
      {kBar, ControlKind::ProgressBar, L"", 8, 42, 123, 8, child | WS_BORDER, 0},
  };
  return dialog;
}

// Sees every position on the user-interface thread, with what the status line shows then.
class BarWatch : public ProgressView {
 public:
  BarWatch(Log& log, std::function<void(int)> onPos) : m_log(log), m_onPos(std::move(onPos)) {
    g_ctlProgress.AttachView(this);
  }
  ~BarWatch() override { g_ctlProgress.AttachView(nullptr); }
  void OnSetRange(int, int) override {}
  void OnSetPos(int position) override {
    QLineEdit* status = s_status();
    m_log.Add("pos " + std::to_string(position) + " shows " +
              (status != nullptr ? status->text().toStdString() : "?"));
    m_onPos(position);
  }
  std::function<QLineEdit*()> s_status;

 private:
  Log& m_log;
  std::function<void(int)> m_onPos;
};

TEST_F(QtWindowTest, HandlerRunsOnTheHandlerThreadItsWindowOperationsOnTheUiThreadInOrder) {
  framework::RegisterDialogTemplate(WorkTemplate());
  Log log(std::this_thread::get_id());
  WorkDlg* running = nullptr;

  // Once the handler has set its first position and waits: the window must still handle
  // events, refuse Escape and close, keep a click for later, and move; then the handler is let
  // go.
  const auto duringHandler = [&] {
    QDialog& shown = Showing();
    log.Add(std::string("during handler, running ") + (framework::HandlerBusy() ? "yes" : "no"));
    QTest::keyClick(&shown, Qt::Key_Escape);
    shown.close();
    Find<QPushButton>(kWork)->click();
    const QPoint before = shown.pos();
    shown.move(before + QPoint(10, 10));
    shown.repaint();
    EXPECT_EQ(shown.pos(), before + QPoint(10, 10));
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(running->cancels, 0);
    EXPECT_EQ(running->works, 1);
    running->gate.Open();
  };
  // Once the handler and the click it kept have run: the last texts, and Escape is taken again.
  const auto afterHandler = [&] {
    auto* poll = new QTimer(&Showing());
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [&, poll, tries] {
      if (framework::HandlerBusy() && ++*tries < 1000) return;
      poll->stop();
      log.Add("final " + Find<QLineEdit>(kStatus)->text().toStdString() + " " +
              std::to_string(Find<QProgressBar>(kBar)->value()));
      EXPECT_EQ(running->cancels, 0);
      QTest::keyClick(&Showing(), Qt::Key_Escape);
    });
    poll->start(10);
  };
  BarWatch watch(log, [&](int position) {
    if (position == 30) QTimer::singleShot(0, duringHandler);
    if (position == 90) afterHandler();
  });
  watch.s_status = [] { return Find<QLineEdit>(kStatus); };

  WorkDlg dialog(log, [&] { Find<QPushButton>(kWork)->click(); });
  running = &dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);

  EXPECT_TRUE(dialog.gateOpened);
  EXPECT_EQ(dialog.works, 2);
  EXPECT_EQ(dialog.cancels, 1);
  // Each refresh and position is done on the user-interface thread between the handler's step
  // that asks for it and the handler's next step.
  const std::vector<std::string> expected{
      "ui exchange",  // the first refresh, at the initialisation
      "worker handler",
      "worker refresh 1",
      "ui exchange",
      "worker set 30",
      "ui pos 30 shows step 1",
      "ui during handler, running yes",
      "worker after 30",
      "worker refresh 2",
      "ui exchange",
      "worker set 60",
      "ui pos 60 shows step 2",
      "worker after 60",
      "worker refresh 3",
      "ui exchange",
      "worker set 90",
      "ui pos 90 shows step 3",
      "worker after 90",
      "worker done",
      "worker handler again",
      "ui final step 3 90"};
  EXPECT_EQ(log.Entries(), expected);
  EXPECT_EQ(g_ctlProgress.m_hWnd, nullptr);
}

TEST_F(QtWindowTest, DoModalReturnsOnlyOnceTheHandlerThatEndedTheDialogHasReturned) {
  framework::RegisterDialogTemplate(WorkTemplate());
  Log log(std::this_thread::get_id());
  WorkDlg dialog(log, [] { Find<QPushButton>(kWork)->click(); });
  dialog.endFirst = true;

  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.finished);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// Timer ticks come from a QTimer on the user-interface thread; the handler runs on the handler
// thread, and the ticks that fall while it runs are not delivered.
class TimerDlg : public CDialog {
 public:
  TimerDlg() : CDialog(kWorkId) {}
  std::atomic<int> ticks{0};
  std::atomic<bool> onUiThread{true};
  std::thread::id uiThread = std::this_thread::get_id();

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(kTimer, 5);
    return TRUE;
  }
  void OnTimer(UINT_PTR nIDEvent) {
    ++ticks;
    onUiThread = std::this_thread::get_id() == uiThread;
    // Several periods pass while the handler runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    KillTimer(nIDEvent);
    EndDialog(IDOK);
    CDialog::OnTimer(nIDEvent);
  }

  DECLARE_MESSAGE_MAP()

  static constexpr UINT_PTR kTimer = 1;
};

BEGIN_MESSAGE_MAP(TimerDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(QtWindowTest, TimerTicksReachTheHandlerThreadOneHandlerAtATime) {
  framework::RegisterDialogTemplate(WorkTemplate());
  TimerDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.ticks, 1);
  EXPECT_FALSE(dialog.onUiThread);
}

// The disclaimer's way: the inner dialog runs from the outer one's initialisation, before the
// outer window shows; once accepted, the outer window shows with its icon, centred.
class OuterDlg : public CDialog {
 public:
  explicit OuterDlg(std::function<void()> inLoop) : CDialog(kWorkId), m_inLoop(std::move(inLoop)) {}
  int innerResult = 0;

  BOOL OnInitDialog() override {
    LoopDlg inner(kLayoutId, [] { QtWindowTest::Find<QPushButton>(IDOK)->click(); });
    innerResult = inner.DoModal();
    CDialog::OnInitDialog();
    SetIcon(LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIconId)), TRUE);
    SetIcon(LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIconId)), FALSE);
    CenterWindow();
    QTimer::singleShot(0, [this] { m_inLoop(); });
    return TRUE;
  }

  static constexpr UINT kIconId = 128;

 private:
  std::function<void()> m_inLoop;
};

TEST_F(QtWindowTest, NestedDialogRunsBeforeTheOuterWindowShows) {
  framework::RegisterDialogTemplate(WorkTemplate());
  framework::RegisterDialogTemplate(LayoutTemplate());
  framework::RegisterIcon(OuterDlg::kIconId,
                          {{32, 32, std::vector<std::uint32_t>(32 * 32, 0xFFFF0000u)},
                           {16, 16, std::vector<std::uint32_t>(16 * 16, 0xFF0000FFu)}});
  OuterDlg dialog([] {
    QDialog& shown = QtWindowTest::Showing();
    EXPECT_EQ(shown.windowTitle(), "Work");
    EXPECT_FALSE(shown.windowIcon().isNull());
    const QRect screen = shown.screen()->availableGeometry();
    EXPECT_LE((shown.geometry().center() - screen.center()).manhattanLength(), 4);
    QTest::keyClick(&shown, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.innerResult, IDOK);
}

// --- A stop signal during an update ------------------------------------------------------

// The handler runs an update: under the guard a SIGTERM arrives, and the handler waits until
// the window shows its note, then the update ends.
class UpdateDlg : public CDialog {
 public:
  explicit UpdateDlg(std::function<void()> inLoop)
      : CDialog(kWorkId), m_inLoop(std::move(inLoop)) {}

  QString titleSeen;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    QTimer::singleShot(0, [this] { m_inLoop(); });
    return TRUE;
  }
  void OnWork() {
    const platform::UpdateGuard guard;
    raise(SIGTERM);
    for (int i = 0; i < 500 && !titleSeen.contains("SIGTERM"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      framework::CallOnUiThread([this] { titleSeen = QtWindowTest::Showing().windowTitle(); });
    }
  }

  DECLARE_MESSAGE_MAP()

 private:
  std::function<void()> m_inLoop;
};

BEGIN_MESSAGE_MAP(UpdateDlg, CDialog)
ON_BN_CLICKED(kWork, &UpdateDlg::OnWork)
END_MESSAGE_MAP()

TEST_F(QtWindowTest, AStopSignalDuringAnUpdateShowsInTheTitleAndEndsTheDialogAfterIt) {
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vkm310-test-bus");
  ASSERT_TRUE(s_machine->CatchStopSignals());
  framework::ScopedStopSignalRouting routed(*s_machine, *s_window);
  ASSERT_TRUE(routed.Routed());
  framework::RegisterDialogTemplate(WorkTemplate());
  UpdateDlg dialog([] {
    Find<QPushButton>(kWork)->click();
    // Were the dialog never ended for the signal, the test would not hang.
    QTimer::singleShot(10'000, [] {
      if (framework::DialogModel* shown = framework::ActiveDialog()) shown->Abandon(-2);
    });
  });
  // Ended by the machine once the update had ended, with Cancel: no update succeeded.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.titleSeen.toStdString(),
            "Work - " + platform::linux_backend::StopSignals::DeferredText(SIGTERM));
  EXPECT_EQ(s_machine->ExitStatus(0), 0);
}

}  // namespace
