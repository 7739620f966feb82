// The terminal front-end: dialogs drawn as text from their templates, the keys that press their
// buttons, what a log and a terminal receive while a handler runs on the handler thread (and
// in what order), keys that wait for a running handler, and Ctrl-C, the end of the input and a
// lost terminal around one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/framework/framework.h"
#include "platform/framework/terminal/terminal_backend.h"
#include "platform/framework/ui_thread.h"
#include "platform/linux/linux_backend.h"
#include "platform/services.h"
#include "terminal_peer.h"

namespace {

using framework::ControlKind;
using framework::ControlRole;
using framework::DialogTemplate;
using PeerKind = TerminalPeer::Kind;

constexpr UINT kNoticeDialog = 310;
constexpr UINT kPanelDialog = 311;
constexpr UINT kWorkDialog = 312;
constexpr UINT kNoticeBitmap = 133;
constexpr int kBar = 1000;
constexpr int kWork = 1009;
constexpr int kBarLabel = 1017;
constexpr int kStatusLabel = 1018;
constexpr int kFooter = 1023;
constexpr int kFrom = 1031;
constexpr int kTo = 1032;
constexpr int kStatus = 1033;
// The marks from left to right (the template lists them in another order).
constexpr int kMarks[] = {1019, 1020, 1021, 1025, 1026, 1027, 1022};
constexpr int kWorkDone = 7;  // what a handler ends its dialog with
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The disclaimer's shape: a notice picture in a group box, Accept and Cancel.
DialogTemplate NoticeTemplate() {
  DialogTemplate dialog;
  dialog.id = kNoticeDialog;
  dialog.caption = L"Notice !!";
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  dialog.cx = 139;
  dialog.cy = 134;
  dialog.controls = {
      {IDOK, ControlKind::PushButton, L"Accept", 13, 98, 50, 14, kChild | WS_TABSTOP, 0},
      {IDCANCEL, ControlKind::DefPushButton, L"Cancel", 73, 98, 50, 14, kChild | WS_TABSTOP, 0},
      {IDC_STATIC, ControlKind::Picture, L"", 9, 25, 119, 27, kChild | SS_BITMAP, kNoticeBitmap},
      {IDC_STATIC, ControlKind::GroupBox, L"License", 5, 12, 126, 48, kChild, 0},
  };
  return dialog;
}

// The main dialog's shape: versions in a group, a button beside them, a labelled status line
// and progress bar, a row of marks in a group, a footer aligned right, a caption OK button.
DialogTemplate PanelTemplate(bool workEnabled) {
  const DWORD mark = kChild | WS_BORDER | ES_READONLY | ES_CENTER;
  DialogTemplate dialog;
  dialog.id = kPanelDialog;
  dialog.caption = L"Panel";
  dialog.style = WS_POPUP | WS_CAPTION;
  dialog.exStyle = WS_EX_CAPTIONOKBTN;
  dialog.cx = 139;
  dialog.cy = 162;
  dialog.controls = {
      {kBar, ControlKind::ProgressBar, L"", 7, 84, 124, 8, kChild | WS_BORDER, 0},
      {kWork, ControlKind::PushButton, L"Download", 75, 11, 55, 31,
       kChild | WS_TABSTOP | (workEnabled ? 0u : WS_DISABLED), 0},
      {kFooter, ControlKind::StaticText, L"footer, right", 7, 144, 125, 8, kChild | SS_RIGHT, 0},
      {kBarLabel, ControlKind::StaticText, L"Progress", 8, 75, 37, 8, kChild, 0},
      {kStatusLabel, ControlKind::StaticText, L"Status", 8, 47, 35, 8, kChild, 0},
      {kMarks[0], ControlKind::Edit, L"", 13, 108, 9, 10, mark, 0, ControlRole::kStepMark},
      {kMarks[1], ControlKind::Edit, L"", 30, 108, 9, 10, mark, 0, ControlRole::kStepMark},
      {kMarks[2], ControlKind::Edit, L"", 47, 108, 9, 10, mark, 0, ControlRole::kStepMark},
      {kMarks[6], ControlKind::Edit, L"", 115, 109, 9, 10, mark, 0, ControlRole::kStepMark},
      {kMarks[3], ControlKind::Edit, L"", 64, 108, 9, 10, mark, 0, ControlRole::kStepMark},
      {kMarks[4], ControlKind::Edit, L"", 81, 108, 9, 10, mark, 0, ControlRole::kStepMark},
      {kMarks[5], ControlKind::Edit, L"", 98, 107, 9, 10, mark, 0,
       ControlRole::kStepMark},  // not quite level
      {IDC_STATIC, ControlKind::GroupBox, L"Step", 7, 98, 125, 25, kChild, 0},
      {kStatus, ControlKind::Edit, L"", 8, 56, 123, 12, kChild | WS_BORDER | ES_READONLY, 0,
       ControlRole::kStatus},
      {kFrom, ControlKind::Edit, L"", 13, 18, 51, 10, kChild | ES_READONLY, 0},
      {kTo, ControlKind::Edit, L"", 13, 27, 51, 10, kChild | ES_READONLY, 0},
      {IDC_STATIC, ControlKind::GroupBox, L"Versions", 7, 7, 63, 35, kChild, 0},
  };
  return dialog;
}

// A button, a status line and a bar, nothing else.
DialogTemplate WorkTemplate() {
  DialogTemplate dialog;
  dialog.id = kWorkDialog;
  dialog.caption = L"Work";
  dialog.style = WS_POPUP | WS_CAPTION;
  dialog.cx = 139;
  dialog.cy = 60;
  dialog.controls = {
      {kWork, ControlKind::PushButton, L"Work", 8, 8, 50, 14, kChild, 0},
      {kStatus, ControlKind::Edit, L"", 8, 26, 123, 12, kChild | WS_BORDER | ES_READONLY, 0,
       ControlRole::kStatus},
      {kBar, ControlKind::ProgressBar, L"", 8, 42, 123, 8, kChild | WS_BORDER, 0},
  };
  return dialog;
}

// A dialog whose texts, button handler (on the handler thread), start and timer a test gives.
class ScriptDlg : public CDialog {
 public:
  explicit ScriptDlg(UINT id) : CDialog(id) {}

  std::map<int, CString> texts;  // exchanged with the controls of these ids
  bool hasBar = false;
  std::function<void(ScriptDlg&)> init;  // at the end of OnInitDialog
  std::function<void(ScriptDlg&)> work;  // the button kWork, on the handler thread
  std::function<void(ScriptDlg&, UINT_PTR)> tick;
  std::atomic<int> works{0};
  std::atomic<int> cancels{0};
  std::atomic<bool> workFinished{false};

  void DoDataExchange(CDataExchange* pDX) override {
    for (auto& [id, text] : texts) DDX_Text(pDX, id, text);
    if (hasBar) DDX_Control(pDX, kBar, g_ctlProgress);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (init) init(*this);
    return TRUE;
  }
  void OnCancel() override {
    ++cancels;
    CDialog::OnCancel();
  }
  void OnWork() {
    ++works;
    if (work) work(*this);
    workFinished = true;
  }
  void OnTimer(UINT_PTR nIDEvent) {
    if (tick) tick(*this, nIDEvent);
  }
  // Sets the status line and refreshes the dialog.
  void Status(const std::wstring& text) {
    texts[kStatus] = text;
    UpdateData(FALSE);
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ScriptDlg, CDialog)
ON_BN_CLICKED(kWork, &ScriptDlg::OnWork)
ON_WM_TIMER()
END_MESSAGE_MAP()

// The output without what only moves the cursor or clears: escape sequences and carriage
// returns.
std::string Plain(const std::string& written) {
  std::string plain;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\r') continue;
    if (written[i] == '\x1b' && i + 1 < written.size() && written[i + 1] == '[') {
      i += 2;
      while (i < written.size() && !std::isalpha(static_cast<unsigned char>(written[i]))) ++i;
      continue;
    }
    plain += written[i];
  }
  return plain;
}

std::vector<std::string> Lines(const std::string& written) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : Plain(written)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& line : lines) {
    if (line == wanted) return true;
  }
  return false;
}

class TerminalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_machine = new platform::linux_backend::LinuxBackend();
    s_machine->SetBeepSink(framework::BeepOnWindow);
    platform::Install(s_machine);
  }
  static void TearDownTestSuite() {
    platform::Install(nullptr);
    delete s_machine;
  }

  TerminalTest() {
    framework::ClearResources();
    framework::RegisterDialogTemplate(NoticeTemplate());
    framework::RegisterDialogTemplate(WorkTemplate());
    framework::RegisterBitmap(
        kNoticeBitmap, {208, 54, {}, {L"1. First notice.", L"   carried on.", L"2. Second."}});
  }
  ~TerminalTest() override { framework::ClearResources(); }

  static std::unique_ptr<TerminalPeer> Peer(PeerKind kind) {
    auto peer = TerminalPeer::Open(kind);
    EXPECT_NE(peer, nullptr);
    return peer;
  }

  // Runs `dialog` on the terminal backend over `peer` (the machine's beeps go there too) and
  // returns what DoModal returns. A dialog that has not ended after 30 s fails the test and is
  // ended.
  int Run(CDialog& dialog, TerminalPeer& peer, bool workEnabled = true) {
    framework::RegisterDialogTemplate(PanelTemplate(workEnabled));
    framework::terminal::TerminalBackend terminal(
        peer.Input(), peer.Output(), [this](const std::string& text) { lostLog.push_back(text); });
    framework::ScopedWindowBackend installed(terminal);

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread guard([&] {
      std::unique_lock<std::mutex> lock(mutex);
      if (ended.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) return;
      ADD_FAILURE() << "the dialog did not end within 30 s";
      framework::PostToUiThread([&dialog] { dialog.EndDialog(-2); });
    });
    const int result = dialog.DoModal();
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    ended.notify_all();
    guard.join();
    return result;
  }

  std::vector<std::string> lostLog;
  static platform::linux_backend::LinuxBackend* s_machine;
};

platform::linux_backend::LinuxBackend* TerminalTest::s_machine = nullptr;

// --- Drawing -----------------------------------------------------------------------------------

TEST_F(TerminalTest, DrawsTheNoticeDialogWithItsPictureLinesAndButtons) {
  auto peer = Peer(PeerKind::Pipes);
  ASSERT_NE(peer, nullptr);
  peer->Type("c\n");
  ScriptDlg dialog(kNoticeDialog);
  EXPECT_EQ(Run(dialog, *peer), IDCANCEL);
  EXPECT_EQ(Lines(peer->Finish()), (std::vector<std::string>{
                                       "== Notice !! ==",
                                       "-- License --",
                                       "  1. First notice.",
                                       "     carried on.",
                                       "  2. Second.",
                                       "[a] Accept  [c] Cancel",
                                       "(a key's letter and Enter; Esc: Cancel)",
                                       "> Cancel",
                                   }));
}

TEST_F(TerminalTest, DrawsThePanelDialogWithLabelsMarksInARowAndTheButtonsState) {
  auto peer = Peer(PeerKind::Pipes);
  ASSERT_NE(peer, nullptr);
  peer->Type("o\n");
  ScriptDlg dialog(kPanelDialog);
  dialog.texts = {{kFrom, L"From: 1.0"}, {kTo, L"To: 2.0"}, {kStatus, L"Ready"}};
  const wchar_t* marks[] = {L"A", L"B", L"C", L"D", L"E", L"F", L""};
  for (int i = 0; i < 7; ++i) dialog.texts[kMarks[i]] = marks[i];
  EXPECT_EQ(Run(dialog, *peer, /*workEnabled=*/false), IDOK);

  const std::string footer = "footer, right";
  EXPECT_EQ(Lines(peer->Finish()), (std::vector<std::string>{
                                       "== Panel ==  [o] OK",
                                       "-- Versions --",
                                       "  From: 1.0",
                                       "  To: 2.0",
                                       "(d) Download disabled",
                                       "Status: Ready",
                                       "Progress: [....................]   0%",
                                       "-- Step --",
                                       "  [A] [B] [C] [D] [E] [F] [ ]",
                                       std::string(40 - footer.size(), ' ') + footer,
                                       "(a key's letter and Enter; Esc: Cancel)",
                                       "> OK",
                                   }));
}

// A log reads top to bottom: the panel first, with what the initialisation's refreshes set in
// it, then each change once, in the order it was made (the loader's start: the carried version
// set, the search, the modem's version found, Download enabled again).
TEST_F(TerminalTest, LogShowsThePanelFirstThenEachChangeOnce) {
  auto peer = Peer(PeerKind::Pipes);
  ASSERT_NE(peer, nullptr);
  peer->Type("o\n");
  ScriptDlg dialog(kPanelDialog);
  dialog.texts = {{kFrom, L"From:"}, {kTo, L"To:"}, {kStatus, L"Searching ..."}};
  dialog.init = [](ScriptDlg& d) {  // after the base's first refresh
    d.texts[kTo] = L"To: 2.0";
    d.UpdateData(FALSE);
    d.SetTimer(1, 20);
  };
  dialog.tick = [](ScriptDlg& d, UINT_PTR id) {
    d.GetDlgItem(kWork)->EnableWindow(FALSE);
    d.KillTimer(id);
    d.texts[kFrom] = L"From: 1.0";
    d.Status(L"Ready");
    d.Status(L"Ready");  // changes nothing
    d.GetDlgItem(kWork)->EnableWindow(TRUE);
  };
  EXPECT_EQ(Run(dialog, *peer), IDOK);

  const std::string footer = std::string(40 - 13, ' ') + "footer, right";
  const std::string marks = "  [ ] [ ] [ ] [ ] [ ] [ ] [ ]";
  EXPECT_EQ(Lines(peer->Finish()), (std::vector<std::string>{
                                       "== Panel ==  [o] OK",
                                       "-- Versions --",
                                       "  From:",
                                       "  To: 2.0",
                                       "[d] Download",
                                       "Status: Searching ...",
                                       "Progress: [....................]   0%",
                                       "-- Step --",
                                       marks,
                                       footer,
                                       "(a key's letter and Enter; Esc: Cancel)",
                                       "(d) Download disabled",
                                       "Ready  [.......]",
                                       "From: 1.0",
                                       "[d] Download",
                                       "> OK",
                                       // what it showed last
                                       "== Panel ==  [o] OK",
                                       "-- Versions --",
                                       "  From: 1.0",
                                       "  To: 2.0",
                                       "[d] Download",
                                       "Status: Ready",
                                       "Progress: [....................]   0%",
                                       "-- Step --",
                                       marks,
                                       footer,
                                   }));
}

// A refresh prints the status line as it is (its control characters made harmless), on a line
// of its own: after the panel is cleared on a terminal, alone on its line in a log.
struct RefreshCase {
  const char* name;
  PeerKind kind;
  const char* before;  // what comes just before a status line
  const char* after;
};

void PrintTo(const RefreshCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalRefreshTest : public TerminalTest,
                            public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(TerminalRefreshTest, PrintsTheStatusVerbatimOnALineOfItsOwn) {
  const RefreshCase& c = GetParam();
  auto peer = Peer(c.kind);
  ASSERT_NE(peer, nullptr);
  peer->Type("w\n");
  ScriptDlg dialog(kWorkDialog);
  dialog.work = [](ScriptDlg& d) {
    d.Status(L"Step 2 of 7: 50% done ...");
    d.GetDlgItem(kWork)->EnableWindow(FALSE);
    d.Status(L"modem said \x1b[2J\a");
    d.EndDialog(kWorkDone);
  };
  EXPECT_EQ(Run(dialog, *peer), kWorkDone);

  const std::string written = peer->Finish();
  const std::string line = std::string(c.before) + "Step 2 of 7: 50% done ..." + c.after;
  EXPECT_NE(written.find(line), std::string::npos) << written;
  EXPECT_NE(written.find(std::string(c.before) + "modem said ?[2J?" + c.after), std::string::npos)
      << written;
  EXPECT_EQ(written.find("\x1b[2J"), std::string::npos);
  EXPECT_TRUE(HasLine(Lines(written), "(w) Work disabled")) << written;
}

INSTANTIATE_TEST_SUITE_P(Outputs, TerminalRefreshTest,
                         ::testing::Values(RefreshCase{"Log", PeerKind::Pipes, "\n", "\n"},
                                           RefreshCase{"Terminal", PeerKind::Terminal, "\r\x1b[J",
                                                       "\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Keys --------------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  UINT dialog;
  bool workEnabled;
  const char* typed;  // then the input ends
  int result;
  int works;
  const char* said;  // a line the terminal shows
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalKeyTest : public TerminalTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TerminalKeyTest, TypedLineBecomesACommandOrANote) {
  const KeyCase& c = GetParam();
  auto peer = Peer(PeerKind::Pipes);
  ASSERT_NE(peer, nullptr);
  peer->Type(c.typed);
  peer->EndInput();
  ScriptDlg dialog(c.dialog);
  EXPECT_EQ(Run(dialog, *peer, c.workEnabled), c.result);
  EXPECT_EQ(dialog.works, c.works);
  const std::string written = peer->Finish();
  EXPECT_TRUE(HasLine(Lines(written), c.said)) << written;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKeyTest,
    ::testing::Values(
        KeyCase{"Accept", kNoticeDialog, true, "a\n", IDOK, 0, "> Accept"},
        KeyCase{"AcceptSpelledOut", kNoticeDialog, true, "  ACCEPT \n", IDOK, 0, "> Accept"},
        KeyCase{"EnterFromARawTerminal", kNoticeDialog, true, "a\r", IDOK, 0, "> Accept"},
        KeyCase{"Cancel", kNoticeDialog, true, "c\n", IDCANCEL, 0, "> Cancel"},
        KeyCase{"Escape", kNoticeDialog, true, "\x1b\n", IDCANCEL, 0, "> Cancel (Esc)"},
        KeyCase{"EndOfInput", kNoticeDialog, true, "", IDCANCEL, 0, "> Cancel (end of input)"},
        KeyCase{"CaptionOk", kPanelDialog, true, "o\n", IDOK, 0, "> OK"},
        KeyCase{"CancelWithoutACancelButton", kPanelDialog, true, "c\n", IDCANCEL, 0, "> Cancel"},
        KeyCase{"NoCaptionOk", kNoticeDialog, true, "o\n", IDCANCEL, 0,
                "No key \"o\" here; keys: a Accept, c Cancel, Esc Cancel."},
        KeyCase{"UnknownLetter", kPanelDialog, true, "x\n", IDCANCEL, 0,
                "No key \"x\" here; keys: d Download, o OK, c or Esc Cancel."},
        KeyCase{"Download", kPanelDialog, true, "d\n", IDCANCEL, 1, "> Download"},
        KeyCase{"DownloadDisabled", kPanelDialog, false, "d\n", IDCANCEL, 0,
                "Download is disabled now."},
        // A script types ahead: its next line waits until the handler has returned.
        KeyCase{"TypedAhead", kPanelDialog, true, "d\nd\n", IDCANCEL, 2, "> Download"}),
    [](const auto& info) { return std::string(info.param.name); });

// On a terminal a key is taken as it is typed: while a handler runs, Escape is refused and a
// button's key waits for the handler, to be taken once it has returned if the button is enabled
// then. A disabled button never runs, also when its key arrives just as the handler returns.
struct WaitingKeyCase {
  const char* name;
  bool disable;         // the handler disables its button before it returns
  bool waitForTheNote;  // the handler returns once the key was seen, or at once
  int works;
  std::vector<std::string> oneOf;  // the terminal says one of these
};

void PrintTo(const WaitingKeyCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalWaitingKeyTest : public TerminalTest,
                               public ::testing::WithParamInterface<WaitingKeyCase> {};

TEST_P(TerminalWaitingKeyTest, KeyTypedWhileAHandlerRunsWaitsForIt) {
  const WaitingKeyCase& c = GetParam();
  auto peer = Peer(PeerKind::Terminal);
  ASSERT_NE(peer, nullptr);
  peer->Type("d\n");
  ScriptDlg dialog(kPanelDialog);
  bool escapeNoted = false;
  bool downloadNoted = true;
  dialog.work = [&](ScriptDlg& d) {
    if (d.works > 1) return;
    peer->Type("\x1b\n");
    escapeNoted = peer->WaitFor("Busy: the running operation must finish first; Cancel (Esc)");
    if (c.disable) d.GetDlgItem(kWork)->EnableWindow(FALSE);
    peer->Type("d\n");
    if (c.waitForTheNote) downloadNoted = peer->WaitFor("Download waits for the running operation");
    peer->EndInput();
  };
  EXPECT_EQ(Run(dialog, *peer), IDCANCEL);
  EXPECT_TRUE(escapeNoted);
  EXPECT_TRUE(downloadNoted);
  EXPECT_EQ(dialog.works, c.works);
  EXPECT_EQ(dialog.cancels, 1);  // the end of the input, once no handler ran
  const std::vector<std::string> lines = Lines(peer->Finish());
  bool said = false;
  for (const std::string& line : c.oneOf) said = said || HasLine(lines, line);
  EXPECT_TRUE(said) << ::testing::PrintToString(lines);
}

const char* const kQueuedNote =
    "Download waits for the running operation: taken once it has finished, if Download is "
    "enabled then.";
const char* const kDroppedNote =
    "Download not taken: it was disabled when the running operation had finished.";

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalWaitingKeyTest,
    ::testing::Values(
        WaitingKeyCase{"EnabledWhenItReturns", false, true, 2, {kQueuedNote}},
        WaitingKeyCase{"DisabledWhenItReturns", true, true, 1, {kDroppedNote}},
        // The key and the handler's end race: either way the disabled button does not run.
        WaitingKeyCase{"DisabledKeyTypedJustAsItReturns",
                       true,
                       false,
                       1,
                       {kDroppedNote, "Download is disabled now."}}),
    [](const auto& info) { return std::string(info.param.name); });

// While the backend lives, the terminal does not echo (the panel is redrawn where the echo
// would go) and a write to a closed pipe fails instead of ending the program; afterwards both
// are as they were.
TEST_F(TerminalTest, TerminalSettingsHoldWhileTheBackendLives) {
  auto peer = Peer(PeerKind::Terminal);
  ASSERT_NE(peer, nullptr);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const auto sigpipeAction = [] {
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    return action.sa_handler;
  };
  const auto sigpipeBefore = sigpipeAction();
  const auto echoes = [&] {
    termios line{};
    tcgetattr(peer->Input(), &line);
    return (line.c_lflag & ECHO) != 0;
  };
  termios line{};
  ASSERT_EQ(tcgetattr(peer->Input(), &line), 0);
  line.c_lflag |= ECHO;
  ASSERT_EQ(tcsetattr(peer->Input(), TCSANOW, &line), 0);
  {
    framework::terminal::TerminalBackend terminal(peer->Input(), peer->Output());
    EXPECT_FALSE(echoes());
    const char byte = 'x';
    EXPECT_EQ(write(ends[1], &byte, 1), -1);  // EPIPE, and the test goes on
    EXPECT_EQ(errno, EPIPE);
  }
  EXPECT_TRUE(echoes());
  EXPECT_EQ(sigpipeAction(), sigpipeBefore);
  close(ends[1]);
}

// --- Progress on a log and on a terminal -------------------------------------------------------

std::vector<std::string> ProgressLines(const std::vector<std::string>& lines) {
  std::vector<std::string> progress;
  for (const std::string& line : lines) {
    if (line.rfind("Progress ", 0) == 0) progress.push_back(line);
  }
  return progress;
}

TEST_F(TerminalTest, LogGetsTheProgressEveryFivePoints) {
  auto peer = Peer(PeerKind::Pipes);
  ASSERT_NE(peer, nullptr);
  peer->Type("w\n");
  ScriptDlg dialog(kWorkDialog);
  dialog.hasBar = true;
  dialog.work = [](ScriptDlg& d) {
    for (int position = 0; position <= 100; ++position) g_ctlProgress.SetPos(position);
    d.EndDialog(kWorkDone);
  };
  EXPECT_EQ(Run(dialog, *peer), kWorkDone);
  const std::vector<std::string> progress = ProgressLines(Lines(peer->Finish()));
  EXPECT_GE(progress.size(), 20u);
  EXPECT_LE(progress.size(), 21u);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), "Progress 5%");
  EXPECT_EQ(progress.back(), "Progress 100%");
}

// An update's worth: some 2300 positions (a long download, three waits that go back to 0) and 60
// refreshes make a few hundred lines at most.
TEST_F(TerminalTest, LogOfAWholeUpdateStaysShort) {
  auto peer = Peer(PeerKind::Pipes);
  ASSERT_NE(peer, nullptr);
  peer->Type("w\n");
  ScriptDlg dialog(kWorkDialog);
  dialog.hasBar = true;
  dialog.work = [](ScriptDlg& d) {
    int refreshes = 0;
    const auto refresh = [&] { d.Status(L"Step " + std::to_wstring(++refreshes)); };
    for (int wait = 0; wait < 3; ++wait) {
      for (int step = 1; step <= 30; ++step) g_ctlProgress.SetPos(100 * step / 30);
      g_ctlProgress.SetPos(0);
      for (int i = 0; i < 10; ++i) refresh();
    }
    for (int block = 0; block <= 2200; ++block) {
      g_ctlProgress.SetPos(block * 100 / 2200);
      if (block % 73 == 0) refresh();
    }
    d.EndDialog(kWorkDone);
  };
  EXPECT_EQ(Run(dialog, *peer), kWorkDone);
  const std::vector<std::string> lines = Lines(peer->Finish());
  EXPECT_TRUE(HasLine(lines, "Step 61"));
  EXPECT_LE(lines.size(), 300u);
}

struct ScreenCase {
  const char* name;
  PeerKind kind;
  bool terminal;           // escape sequences and the bell expected
  unsigned short columns;  // the terminal's size, 0 to leave it
  unsigned short rows;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalScreenTest : public TerminalTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(TerminalScreenTest, TerminalRedrawsThePanelInPlaceAndRingsTheBell) {
  const ScreenCase& c = GetParam();
  auto peer = Peer(c.kind);
  ASSERT_NE(peer, nullptr);
  if (c.columns != 0) {
    winsize size{};
    size.ws_row = c.rows;
    size.ws_col = c.columns;
    ASSERT_EQ(ioctl(peer->Output(), TIOCSWINSZ, &size), 0);
  }
  peer->Type("w\n");
  ScriptDlg dialog(kWorkDialog);
  dialog.hasBar = true;
  dialog.work = [](ScriptDlg& d) {
    d.Status(L"half way");
    g_ctlProgress.SetPos(50);
    MessageBeep(MB_OK);
    d.EndDialog(kWorkDone);
  };
  EXPECT_EQ(Run(dialog, *peer), kWorkDone);
  const std::string written = peer->Finish();

  EXPECT_EQ(written.find('\a') != std::string::npos, c.terminal) << written;
  if (!c.terminal) {
    EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
    EXPECT_TRUE(HasLine(Lines(written), "Progress 50%")) << written;
    return;
  }
  // The panel drawn first has so many lines; the cursor goes up over exactly those to redraw.
  const std::size_t firstRedraw = written.find("\x1b[");
  ASSERT_NE(firstRedraw, std::string::npos) << written;
  std::size_t panelLines = 0;
  for (std::size_t at = written.find("\r\n"); at < firstRedraw; at = written.find("\r\n", at + 2))
    ++panelLines;
  const std::string overThePanel = "\x1b[" + std::to_string(panelLines) + "A\r\x1b[J";
  EXPECT_EQ(written.compare(firstRedraw, overThePanel.size(), overThePanel), 0)
      << ::testing::PrintToString(written);
  if (c.columns == 0) {
    EXPECT_NE(written.find("[##########..........]  50%"), std::string::npos) << written;
    return;
  }
  // A line as wide as the screen would wrap and throw the redraw off: the panel's lines are cut,
  // and the panel keeps to the screen's height.
  for (const std::string& line : Lines(written)) EXPECT_LT(line.size(), c.columns) << line;
  EXPECT_LT(panelLines, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Outputs, TerminalScreenTest,
                         ::testing::Values(ScreenCase{"Log", PeerKind::Pipes, false, 0, 0},
                                           ScreenCase{"Terminal", PeerKind::Terminal, true, 0, 0},
                                           ScreenCase{"SmallTerminal", PeerKind::Terminal, true, 24,
                                                      4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A thousand positions on a bar of range 0 to 1000 change what the panel shows a hundred times:
// the terminal is redrawn that often at most, not a thousand times, and shows the end.
TEST_F(TerminalTest, TerminalRedrawsOnlyWhenThePanelChanges) {
  auto peer = Peer(PeerKind::Terminal);
  ASSERT_NE(peer, nullptr);
  peer->Type("w\n");
  ScriptDlg dialog(kWorkDialog);
  dialog.hasBar = true;
  dialog.work = [](ScriptDlg& d) {
    g_ctlProgress.SetRange(0, 1000);
    for (int position = 1; position <= 1000; ++position) g_ctlProgress.SetPos(position);
    d.EndDialog(kWorkDone);
  };
  EXPECT_EQ(Run(dialog, *peer), kWorkDone);
  const std::string written = peer->Finish();
  std::size_t redraws = 0;
  for (std::size_t at = written.find("A\r\x1b[J"); at != std::string::npos;
       at = written.find("A\r\x1b[J", at + 1)) {
    ++redraws;
  }
  EXPECT_LE(redraws, 105u);
  EXPECT_NE(written.find("[####################] 100%"), std::string::npos) << written;
}

// --- Ctrl-C, the end of the input, a lost terminal ---------------------------------------------

TEST_F(TerminalTest, CtrlCIsIgnoredWhileAHandlerRunsAndCancelsAfterIt) {
  auto peer = Peer(PeerKind::Pipes);
  ASSERT_NE(peer, nullptr);
  peer->Type("d\n");
  ScriptDlg dialog(kPanelDialog);
  bool noted = false;
  std::thread afterHandler;
  dialog.work = [&](ScriptDlg&) {
    raise(SIGINT);
    noted = peer->WaitFor("Ctrl-C ignored: the running operation must finish first.");
    // Once this handler has returned, Ctrl-C again.
    afterHandler = std::thread([] {
      for (int i = 0; i < 10'000 && framework::HandlerBusy(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      raise(SIGINT);
    });
  };
  EXPECT_EQ(Run(dialog, *peer), IDCANCEL);
  if (afterHandler.joinable()) afterHandler.join();
  EXPECT_TRUE(noted);
  EXPECT_TRUE(dialog.workFinished);
  EXPECT_EQ(dialog.cancels, 1);
  EXPECT_TRUE(HasLine(Lines(peer->Finish()), "> Cancel (Ctrl-C)"));
  EXPECT_TRUE(lostLog.empty());
}

struct EndCase {
  const char* name;
  PeerKind kind;
  const char* noted;     // what the terminal says while the handler still runs ("": nothing)
  const char* finished;  // the handler's last refresh as it shows
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalEndTest : public TerminalTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TerminalEndTest, EndOfInputWhileAHandlerRunsCancelsOnceItHasReturned) {
  const EndCase& c = GetParam();
  auto peer = Peer(c.kind);
  ASSERT_NE(peer, nullptr);
  peer->Type("d\n");
  ScriptDlg dialog(kPanelDialog);
  bool noted = true;
  dialog.work = [&](ScriptDlg& d) {
    peer->EndInput();
    if (*c.noted != '\0') noted = peer->WaitFor(c.noted);
    d.Status(L"finished");
  };
  EXPECT_EQ(Run(dialog, *peer), IDCANCEL);
  EXPECT_TRUE(noted);
  EXPECT_TRUE(dialog.workFinished);
  EXPECT_EQ(dialog.cancels, 1);
  const std::vector<std::string> lines = Lines(peer->Finish());
  const auto at = [&](const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) - lines.begin();
  };
  EXPECT_LT(at(c.finished), at("> Cancel (end of input)"));
  EXPECT_LT(at("> Cancel (end of input)"), static_cast<long>(lines.size()));
  EXPECT_TRUE(lostLog.empty());  // the end of the input is no lost terminal
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TerminalEndTest,
    ::testing::Values(EndCase{"Script", PeerKind::Pipes, "", "finished  [.......]"},
                      EndCase{"Terminal", PeerKind::Terminal,
                              "end of input: Cancel once the running operation has finished.",
                              "finished"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LossCase {
  const char* name;
  PeerKind kind;
  std::function<void(TerminalPeer&)> lose;
};

void PrintTo(const LossCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalLossTest : public TerminalTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(TerminalLossTest, LostTerminalLetsTheHandlerFinishAndLogsTheLastStatus) {
  const LossCase& c = GetParam();
  auto peer = Peer(c.kind);
  ASSERT_NE(peer, nullptr);
  peer->Type("w\n");
  ScriptDlg dialog(kWorkDialog);
  dialog.work = [&](ScriptDlg& d) {
    c.lose(*peer);
    for (int step = 1; step <= 20; ++step) d.Status(L"step " + std::to_wstring(step));
    d.Status(L"finished after the loss");
  };
  EXPECT_EQ(Run(dialog, *peer), IDCANCEL);
  EXPECT_TRUE(dialog.workFinished);
  EXPECT_EQ(lostLog, (std::vector<std::string>{"Work: the terminal was lost; last status "
                                               "\"finished after the loss\", ended with 2"}));
}

// The descriptor `descriptor` now names `path`: what the backend reads or writes fails.
void Replace(int descriptor, const char* path, int flags) {
  const int replacement = open(path, flags | O_CLOEXEC);
  ASSERT_GE(replacement, 0);
  dup2(replacement, descriptor);
  close(replacement);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, TerminalLossTest,
    ::testing::Values(
        LossCase{"HangUpSignal", PeerKind::Pipes, [](TerminalPeer&) { raise(SIGHUP); }},
        LossCase{"OutputReaderGone", PeerKind::Pipes,
                 [](TerminalPeer& peer) { peer.CloseOutputReader(); }},
        LossCase{"TerminalHungUp", PeerKind::Terminal, [](TerminalPeer& peer) { peer.HangUp(); }},
        // Every write fails (ENOSPC: the log's disk is full).
        LossCase{"OutputFails", PeerKind::Pipes,
                 [](TerminalPeer& peer) { Replace(peer.Output(), "/dev/full", O_WRONLY); }},
        // Every read fails (EISDIR).
        LossCase{"InputFails", PeerKind::Pipes,
                 [](TerminalPeer& peer) { Replace(peer.Input(), "/", O_RDONLY | O_DIRECTORY); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Timers and a dialog inside another ----------------------------------------------------------

// The disclaimer's way: the notice runs from the panel's initialisation; then a timer's handler
// (on the handler thread) does the panel's first work, and a script's next key waits for it.
TEST_F(TerminalTest, TimerRunsItsHandlerAndAScriptsKeyWaitsForIt) {
  auto peer = Peer(PeerKind::Pipes);
  ASSERT_NE(peer, nullptr);
  peer->Type("a\no\n");
  peer->EndInput();
  ScriptDlg dialog(kPanelDialog);
  int innerResult = 0;
  std::atomic<int> ticks{0};
  std::atomic<bool> tickOnUiThread{true};
  const std::thread::id uiThread = std::this_thread::get_id();
  dialog.init = [&](ScriptDlg& d) {
    ScriptDlg notice(kNoticeDialog);
    innerResult = notice.DoModal();
    d.SetTimer(1, 20);
  };
  dialog.tick = [&](ScriptDlg& d, UINT_PTR id) {
    ++ticks;
    tickOnUiThread = std::this_thread::get_id() == uiThread;
    d.KillTimer(id);
    d.Status(L"found it");
  };
  EXPECT_EQ(Run(dialog, *peer), IDOK);
  EXPECT_EQ(innerResult, IDOK);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(tickOnUiThread);
  const std::vector<std::string> lines = Lines(peer->Finish());
  const auto at = [&](const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) - lines.begin();
  };
  EXPECT_LT(at("> Accept"), at("found it  [.......]"));
  EXPECT_LT(at("found it  [.......]"), at("> OK"));
  EXPECT_LT(at("> OK"), static_cast<long>(lines.size()));
}

}  // namespace
