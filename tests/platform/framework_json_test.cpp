// The front-end for programs: what a program reads of a dialog (one JSON object a line) and
// what becomes of the keys it writes, through pipes as a bench's loader has them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/framework/framework.h"
#include "platform/framework/json/json_backend.h"

namespace {

using framework::ControlKind;
using framework::ControlRole;
using framework::ControlTemplate;
using framework::DialogTemplate;
using nlohmann::json;

// Registered as the panel template and mapped to the name "panel" for the front-end, so the first
// event's "dialog" field must read "panel".
constexpr UINT kDialog = 300;
constexpr int kWork = 1100;
constexpr int kOther = 1101;
constexpr int kStatus = 1102;
constexpr int kFrom = 1103;
constexpr int kBar = 1104;
// Three step-mark edits. The steps event joins them into one string with a dot for each empty
// mark: "..." at first, and "V.." once only the first holds "V".
constexpr int kMarks[] = {1105, 1106, 1107};
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

DialogTemplate PanelTemplate() {
  DialogTemplate dialog;
  dialog.id = kDialog;
  dialog.caption = L"Panel";
  dialog.style = WS_POPUP | WS_CAPTION;
  // No control here carries OK, yet the first event lists an o key for OK; this caption-OK style
  // is what the dialog adds beyond its controls, and the "o" case returns IDOK.
  dialog.exStyle = WS_EX_CAPTIONOKBTN;
  dialog.cx = 139;
  dialog.cy = 100;
  // Next is disabled from the start, so its key shows "enabled": false. The status role is what
  // the final result event reports as "status".
  dialog.controls = {
      {kWork, ControlKind::PushButton, L"&Work", 8, 8, 50, 14, kChild, 0},
      {kOther, ControlKind::PushButton, L"Next", 60, 8, 50, 14, kChild | WS_DISABLED, 0},
      {kStatus, ControlKind::Edit, L"", 8, 26, 123, 12, kChild | ES_READONLY, 0,
       ControlRole::kStatus},
      {kFrom, ControlKind::Edit, L"", 8, 40, 60, 10, kChild | ES_READONLY, 0},
      {kBar, ControlKind::ProgressBar, L"", 8, 52, 123, 8, kChild, 0},
      {kMarks[0], ControlKind::Edit, L"", 8, 64, 9, 10, kChild, 0, ControlRole::kStepMark},
      {kMarks[1], ControlKind::Edit, L"", 20, 64, 9, 10, kChild, 0, ControlRole::kStepMark},
      {kMarks[2], ControlKind::Edit, L"", 32, 64, 9, 10, kChild, 0, ControlRole::kStepMark},
  };
  return dialog;
}

// Work (on the handler thread) shows what a short update shows and disables itself; Other
// stays disabled.
class PanelDlg : public CDialog {
 public:
  PanelDlg() : CDialog(kDialog) {}
  // Counts runs of OnWork. It stays 1 when w is typed twice, because the first run disables the
  // Work button.
  int works = 0;

  // Set before the base call, which transfers the members to the controls, so the first status
  // event reads "Ready".
  BOOL OnInitDialog() override {
    m_status = L"Ready";
    return CDialog::OnInitDialog();
  }
  // Only the first mark is bound; the other two stay empty and show as dots, which gives "V.."
  // after OnWork.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kStatus, m_status);
    DDX_Text(pDX, kFrom, m_from);
    DDX_Text(pDX, kMarks[0], m_mark);
  }
  // One run yields exactly the seven events that follow "steps" in kWorked: found, status, steps,
  // text, progress, status and button. Their order follows the status role first rather than the
  // order of the exchange.
  void OnWork() {
    ++works;
    // Becomes one "found" event whose fields follow the pairs: 12LL becomes 12, std::monostate
    // becomes null, and false stays a boolean.
    framework::Announce({"found",
                         {{"port", 12LL},
                          {"serial", std::monostate{}},
                          {"version", std::string("TQZ0.2.9")},
                          {"current", false}}});
    m_from = L"From: TQZ0.2.9";
    // The escape byte leaves the backend as "?", so the status event's text is "Working?[2J".
    m_status = L"Working\x1b[2J";  // a modem's reply may hold anything
    m_mark = L"V";
    UpdateData(FALSE);
    CWnd* bar = GetDlgItem(kBar);
    bar->SendMessage(PBM_SETPOS, 50, 0);
    // Only the first SETPOS to 50 makes a progress event; kWorked holds a single "progress".
    bar->SendMessage(PBM_SETPOS, 50, 0);  // no change, no event
    // This later status is the one the result event carries as its "status", "Done".
    m_status = L"Done";
    UpdateData(FALSE);
    // Makes the last worked event a button event with "enabled": false. A second w typed ahead
    // then gets the note "Work is disabled now." instead of a second run.
    GetDlgItem(kWork)->EnableWindow(FALSE);
  }
  DECLARE_MESSAGE_MAP()

 private:
  CString m_status;
  CString m_from;
  CString m_mark;
};

BEGIN_MESSAGE_MAP(PanelDlg, CDialog)
ON_BN_CLICKED(kWork, &PanelDlg::OnWork)
END_MESSAGE_MAP()

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    // If pipe2 fails, both ends stay -1 and the destructor closes nothing.
    if (::pipe2(fds, O_CLOEXEC) == 0) read = fds[0], write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  void CloseWrite() {
    ::close(write);
    // Marked closed so the destructor does not close the same descriptor again.
    write = -1;
  }
};

struct JsonCase {
  const char* name;
  std::string typed;                    // what the program writes before its input ends
  // Keys given as though by --yes; they are taken before anything read from the pipe.
  std::vector<std::string> typedAhead;  // --yes
  int works;
  int result;
  std::vector<std::string> kinds;  // every event's kind, in order
  std::string lastNote;            // "" for none
};

// Makes gtest print the case's name instead of a byte dump of the struct.
void PrintTo(const JsonCase& c, std::ostream* out) {
  *out << c.name;
}

class JsonFrontEndTest : public ::testing::TestWithParam<JsonCase> {
 protected:
  JsonFrontEndTest() {
    framework::ClearResources();
    // Each case starts from an empty resource table that holds only the panel template.
    framework::RegisterDialogTemplate(PanelTemplate());
  }
  ~JsonFrontEndTest() override { framework::ClearResources(); }
};

TEST_P(JsonFrontEndTest, EveryChangeIsOneEventAndEveryKeyIsTakenAsTheTerminalTakesIt) {
  const JsonCase& c = GetParam();
  Pipe input;
  Pipe output;
  // All of the program's input is written, and its end is closed, before the dialog runs. The
  // backend therefore meets end of input right after the typed keys, and end of input is Cancel.
  ASSERT_EQ(::write(input.write, c.typed.data(), c.typed.size()),
            static_cast<ssize_t>(c.typed.size()));
  input.CloseWrite();

  PanelDlg dialog;
  int result = 0;
  {
    framework::json::JsonBackend front(input.read, output.write, {{kDialog, "panel"}},
                                       c.typedAhead);
    // The JSON backend serves the dialog only inside this block.
    framework::ScopedWindowBackend installed(front);
    result = dialog.DoModal();
    // After DoModal this shows up as a "signal" event, not a "note". lastNote therefore stays
    // empty unless the dialog itself wrote a note.
    front.ShowNote("SIGTERM received");
    // Emits the closing "result" event with "exit": 7 and the dialog's last status.
    front.Result(7);
  }
  // Closed only after the block, so the backend has finished writing. Without it, the read loop
  // below would never see end of file.
  output.CloseWrite();
  std::string written;
  char chunk[4096];
  for (ssize_t n; (n = ::read(output.read, chunk, sizeof chunk)) > 0;) written.append(chunk, n);

  std::vector<json> events;
  std::size_t start = 0;
  // Splits the output into lines. Text after the last newline is ignored, and a line that is not
  // valid JSON makes parse throw, which fails the test.
  for (std::size_t end; (end = written.find('\n', start)) != std::string::npos; start = end + 1) {
    events.push_back(json::parse(written.substr(start, end - start)));  // throws when unsound
  }
  std::vector<std::string> kinds;
  std::string lastNote;
  for (const json& event : events) {
    EXPECT_EQ(event.at("schema"), 1);
    kinds.push_back(event.at("event"));
    if (kinds.back() == "note") lastNote = event.at("text");
  }
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(dialog.works, c.works);
  EXPECT_EQ(kinds, c.kinds) << written;
  EXPECT_EQ(lastNote, c.lastNote);

  // The dialog as it shows, its keys, and the last status in the result.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].at("dialog"), "panel");
  EXPECT_EQ(events[0].at("caption"), "Panel");
  EXPECT_EQ(events[0].at("keys"), json::parse(R"([{"key":"w","button":"Work","enabled":true},
                            {"key":"n","button":"Next","enabled":false},
                            {"key":"o","button":"OK","enabled":true}])"));
  EXPECT_EQ(events[1], json::parse(R"({"schema":1,"event":"status","text":"Ready"})"));
  EXPECT_EQ(events[2], json::parse(R"({"schema":1,"event":"steps","marks":"..."})"));
  EXPECT_EQ(events.back().at("exit"), 7);
  // "Done" comes from the second update in OnWork; without a run, the result keeps "Ready" from
  // OnInitDialog.
  EXPECT_EQ(events.back().at("status"), c.works > 0 ? "Done" : "Ready");
  if (c.works > 0) {
    EXPECT_EQ(events[3], json::parse(R"({"schema":1,"event":"found","port":12,"serial":null,
                                         "version":"TQZ0.2.9","current":false})"));
    EXPECT_EQ(events[4].at("text"), "Working?[2J");
    EXPECT_EQ(events[5].at("marks"), "V..");
    EXPECT_EQ(events[6].at("text"), "From: TQZ0.2.9");
    EXPECT_EQ(events[7].at("percent"), 50);
    // events[8] is the "Done" status; events[9] is the button disabling itself.
    EXPECT_EQ(events[9], json::parse(R"({"schema":1,"event":"button","key":"w",
                                         "button":"Work","enabled":false})"));
  }
}

// The ten events of a dialog in which Work ran once, before whatever ends it.
const std::vector<std::string> kWorked{"dialog", "status", "steps",    "found",  "status",
                                       "steps",  "text",   "progress", "status", "button"};

// Appends `more` to a copy of `first`, e.g. kWorked followed by the tail ended, signal, result.
std::vector<std::string> Then(std::vector<std::string> first, std::vector<std::string> more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// Each case's name becomes the test's name. The unknown-key note lists "c or Esc Cancel", although
// the keys event has no entry for Cancel.
INSTANTIATE_TEST_SUITE_P(Keys, JsonFrontEndTest,
                         ::testing::Values(
                             // End of input is Cancel: a program that dies starts nothing.
                             JsonCase{"EndOfInputCancels",
                                      "",
                                      {},
                                      0,
                                      IDCANCEL,
                                      {"dialog", "status", "steps", "ended", "signal", "result"},
                                      ""},
                             JsonCase{"KeyThenEndOfInput",
                                      "w\n",
                                      {},
                                      1,
                                      IDCANCEL,
                                      Then(kWorked, {"ended", "signal", "result"}),
                                      ""},
                             // Keys are typed ahead: the second waits for the first one's work, and
                             // finds its button disabled by then.
                             JsonCase{"SecondKeyWaitsAndFindsItDisabled",
                                      "w\nw\n",
                                      {},
                                      1,
                                      IDCANCEL,
                                      Then(kWorked, {"note", "ended", "signal", "result"}),
                                      "Work is disabled now."},
                             JsonCase{
                                 "UnknownKey",
                                 "x\n",
                                 {},
                                 0,
                                 IDCANCEL,
                                 {"dialog", "status", "steps", "note", "ended", "signal", "result"},
                                 "No key \"x\" here; keys: w Work, n Next, o OK, c or Esc Cancel."},
                             JsonCase{"CaptionOk",
                                      "o\n",
                                      {},
                                      0,
                                      IDOK,
                                      {"dialog", "status", "steps", "ended", "signal", "result"},
                                      ""},
                             // --yes: its keys come first, then the program's own.
                             JsonCase{"TypedAheadByTheProgram",
                                      "",
                                      {"w"},
                                      1,
                                      IDCANCEL,
                                      Then(kWorked, {"ended", "signal", "result"}),
                                      ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
