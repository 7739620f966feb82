// The main dialog's shell on the headless window backend: the disclaimer first, the start-up
// texts, the caption OK button guarded during an update, Download pressed while discovery still
// runs, and the port closed however the dialog ends.
#include "../support/loader_fixture.h"
#include "app/warn_dlg.h"

namespace {

using framework::CommandOutcome;
using framework::test::EventKind;
using framework::test::UserAction;

class RefusalTest : public LoaderTest, public ::testing::WithParamInterface<UserAction::Kind> {};

TEST_P(RefusalTest, RefusingTheDisclaimerStartsNothing) {
  AttachModem();
  window.Queue(GetParam() == UserAction::Kind::Press ? UserAction::Press(IDCANCEL)
                                                     : UserAction{GetParam(), 0, {}});
  EXPECT_EQ(RunDialog(), IDOK);  // the main dialog ends at once with 1
  EXPECT_EQ(window.EventsOf(EventKind::Ended).front().dialog, IDD_WARN);
  EXPECT_EQ(window.EventsOf(EventKind::Ended).front().id, IDCANCEL);
  EXPECT_TRUE(machine.opens.empty());
  EXPECT_TRUE(window.EventsOf(EventKind::TimerStarted).empty());
  EXPECT_TRUE(machine.threads.empty());
  // The main window never showed.
  for (const auto& e : window.EventsOf(EventKind::Shown)) EXPECT_NE(e.dialog, IDD_LOADER_DIALOG);
}

INSTANTIATE_TEST_SUITE_P(App, RefusalTest,
                         ::testing::Values(UserAction::Kind::Press, UserAction::Kind::Escape,
                                           UserAction::Kind::Close),
                         [](const auto& info) {
                           switch (info.param) {
                             case UserAction::Kind::Press:
                               return std::string("Cancel");
                             case UserAction::Kind::Escape:
                               return std::string("Escape");
                             default:
                               return std::string("CloseButton");
                           }
                         });

TEST_F(LoaderTest, AfterAcceptanceTheWindowShowsItsStartTexts) {
  window.Press(IDOK);
  window.Call([] {});  // look before the timer fires
  RunDialog();
  const auto refreshes = window.EventsOf(EventKind::Refresh);
  ASSERT_FALSE(refreshes.empty());
  const auto& texts = refreshes.back().texts;
  EXPECT_EQ(texts.at(IDC_STEP1), L"V");
  for (int id : {IDC_STEP2, IDC_STEP3, IDC_STEP4, IDC_STEP5, IDC_STEP6, IDC_STEP7})
    EXPECT_EQ(texts.at(id), L"") << id;
  EXPECT_EQ(texts.at(IDC_STATUS), L"Searching MODEM ...");
  EXPECT_EQ(texts.at(IDC_FROM), L"From:");
  EXPECT_EQ(texts.at(IDC_TO), L"To: TQZ0.3.7");
  EXPECT_EQ(texts.at(IDC_PROGRESS_LABEL), L"Progress");
  EXPECT_TRUE(refreshes.back().enabled.at(IDC_DOWNLOAD));
  EXPECT_EQ(window.ProgressRange(), std::make_pair(0, 100));
  EXPECT_EQ(window.ProgressPos(), 0);
  const auto timers = window.EventsOf(EventKind::TimerStarted);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].id, 1);
  EXPECT_EQ(timers[0].value, 500);
  EXPECT_EQ(machine.threads.size(), 1u);  // the keep-awake thread
  EXPECT_NE(window.Icon(true), nullptr);
  EXPECT_EQ(window.Icon(true), window.Icon(false));
  EXPECT_EQ(window.EventsOf(EventKind::Centred).size(), 1u);
  EXPECT_TRUE(machine.opens.empty());  // no port before the timer fires
}

TEST_F(LoaderTest, KeepAwakeThreadNotCreatedTheProgramWorksOn) {
  AttachModem();
  machine.FailNext(platform::test::Fault::Thread);
  AcceptAndDiscover();
  RunDialog();
  EXPECT_TRUE(machine.threads.empty());
  EXPECT_EQ(window.Text(IDC_STATUS), L"Ready to DOWNLOAD ...");
}

TEST_F(LoaderTest, CaptionOkIsIgnoredWhileBusy) {
  AttachModem();
  AcceptAndDiscover();
  window.Call([] { g_bBusy = true; });
  window.Close();  // the caption OK button
  window.Call([] { g_bBusy = false; });
  window.Close();
  EXPECT_EQ(RunDialog(), IDOK);
  EXPECT_EQ(window.PendingActions(), 0u);
  // The first press was taken by the framework but ignored by the dialog.
  EXPECT_EQ(window.EventsOf(EventKind::Command).size(), 3u);  // Accept, then the two presses
}

// While the update runs, OK, Cancel, Escape and the close button do nothing: tried at the
// first block write, they are refused, and the update runs to its end. Download pressed then
// waits, and the update's end (the dialog ended) drops it.
TEST_F(LoaderTest, NothingClosesTheDialogWhileTheUpdateRuns) {
  AttachModem();
  std::vector<CommandOutcome> outcomes;
  model().SetObserver([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::kDlRequest && outcomes.empty()) {
      for (const auto& action :
           {UserAction::Press(IDOK), UserAction::Press(IDCANCEL), UserAction::Escape(),
            UserAction::Close(), UserAction::Press(IDC_DOWNLOAD)})
        outcomes.push_back(window.Inject(action));
    }
  });
  AcceptAndDiscover();
  window.Press(IDC_DOWNLOAD);
  EXPECT_EQ(RunDialog(), IDOK);
  using O = CommandOutcome;
  EXPECT_EQ(outcomes, (std::vector<O>{O::kBusy, O::kBusy, O::kBusy, O::kBusy, O::kQueued}));
  EXPECT_EQ(window.Text(IDC_STATUS), L"Download OK!!!");
  EXPECT_EQ(window.EventsOf(EventKind::UpdateStarted).size(), 1u);
}

// Download pressed as soon as discovery enables it, while discovery still reads the modem's
// version: the click waits for discovery to return and runs the update. Pressed during a
// failed update, it is dropped: no second update starts that nobody offered.
struct EarlyPressCase {
  const char* name;
  bool failUpdate;
  std::wstring status;  // at the end
  int updates;
  int result;
};

void PrintTo(const EarlyPressCase& c, std::ostream* os) {
  *os << c.name;
}

class EarlyPressTest : public LoaderTest, public ::testing::WithParamInterface<EarlyPressCase> {};

TEST_P(EarlyPressTest, DownloadPressedWhileAHandlerRunsWaitsForIt) {
  const EarlyPressCase& c = GetParam();
  AttachModem();
  std::vector<CommandOutcome> outcomes;
  bool enabledAtPress = false;
  model().SetObserver([&](const sim::Event& e) {
    // Discovery's version query, or the update's first block write.
    const bool atVersion = e.kind == sim::Event::Kind::kAtCommand && e.text.rfind("AT+GMR", 0) == 0;
    const bool atBlock = e.kind == sim::Event::Kind::kDlRequest;
    if ((atVersion && outcomes.empty()) || (atBlock && outcomes.size() == 1)) {
      if (outcomes.empty()) enabledAtPress = window.Enabled(IDC_DOWNLOAD);
      outcomes.push_back(window.Inject(UserAction::Press(IDC_DOWNLOAD)));
    }
  });
  if (c.failUpdate)
    model().GetFaults().replyFaults = {{0x0A, sim::ReplyFault::kSilent, sim::Faults::kAlways}};
  AcceptAndDiscover();
  EXPECT_EQ(RunDialog(), c.result);
  EXPECT_TRUE(enabledAtPress);
  using O = CommandOutcome;
  EXPECT_EQ(outcomes, (std::vector<O>{O::kQueued, O::kQueued}));
  EXPECT_EQ(window.Text(IDC_STATUS), c.status);
  EXPECT_EQ(window.EventsOf(EventKind::UpdateStarted).size(), static_cast<std::size_t>(c.updates));
}

INSTANTIATE_TEST_SUITE_P(
    App, EarlyPressTest,
    ::testing::Values(EarlyPressCase{"Updated", false, L"Download OK!!!", 1, IDOK},
                      EarlyPressCase{"FailedUpdate", true, L"Error! Download", 1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndingCase {
  const char* name;
  std::vector<UserAction> actions;  // after Accept and the discovery tick
  int result;
  bool downloadFails = false;  // the modem does not answer the download's closing request
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.name;
}

class EndingTest : public LoaderTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, ThePortIsClosedHoweverTheDialogEnds) {
  AttachModem();
  if (GetParam().downloadFails) {
    model().GetFaults().replyFaults = {{0x0A, sim::ReplyFault::kSilent, sim::Faults::kAlways}};
  }
  AcceptAndDiscover();
  for (const auto& action : GetParam().actions) window.Queue(action);
  EXPECT_EQ(RunDialog(), GetParam().result);
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
  EXPECT_EQ(machine.openPorts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    App, EndingTest,
    ::testing::Values(EndingCase{"CaptionOk", {UserAction::Close()}, IDOK},
                      EndingCase{"Escape", {UserAction::Escape()}, IDCANCEL},
                      EndingCase{"Update", {UserAction::Press(IDC_DOWNLOAD)}, IDOK},
                      EndingCase{"FailedUpdateThenCaptionOk",
                                 {UserAction::Press(IDC_DOWNLOAD), UserAction::Close()},
                                 IDOK,
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
