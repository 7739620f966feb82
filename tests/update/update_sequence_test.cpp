// The update through the main dialog, against the in-process virtual modem on virtual time:
// what the user sees (status texts, step marks, progress, beeps, the Download button) and what
// the modem ends with.
#include <algorithm>

#include "../support/loader_fixture.h"
#include "data/firmware_image.h"

namespace {

using framework::test::EventKind;

const std::vector<std::wstring> kSuccessfulUpdate = {
    L"Searching MODEM ...",
    L"Ready to DOWNLOAD ...",
    // The reset after the vendor command.
    L"Wait Modem Reset ...",
    L"Mode Changing ...",
    L"Modem Init ...",
    L"Modem Preprocessing ...",
    L"Mode Changing ...",
    L"Modem Offline ...",
    L"NV Backup Processing ...",
    L"Downloading ...",
    // The new firmware starts.
    L"Wait Modem Reset ...",
    L"Mode Changing ...",
    L"Modem Init ...",
    L"Mode Changing ...",
    L"Modem Offline ...",
    L"NV Restoring ...",
    // The reset after the restore.
    L"Wait Modem Reset ...",
    L"Mode Changing ...",
    L"Modem Init ...",
    L"Post Processing ...",
    L"Download OK!!!",
};

// How many times `ramp` appears in `positions` as a run of consecutive positions.
int Count(const std::vector<int>& positions, const std::vector<int>& ramp) {
  int n = 0;
  for (auto it = positions.begin();
       (it = std::search(it, positions.end(), ramp.begin(), ramp.end())) != positions.end(); ++it)
    ++n;
  return n;
}

TEST_F(LoaderTest, SuccessfulUpdateOfTheCarriedImage) {
  AttachModem();
  const sim::NvStore before = model().Nv();
  AcceptAndDiscover();
  window.Press(IDC_DOWNLOAD);
  EXPECT_EQ(RunDialog(), IDOK);

  EXPECT_EQ(StatusTexts(), kSuccessfulUpdate);
  // Marks 2 to 7 appear one after the other, each at the refresh of its phase's status.
  const int marks[] = {IDC_STEP1, IDC_STEP2, IDC_STEP3, IDC_STEP4, IDC_STEP5, IDC_STEP6, IDC_STEP7};
  const std::vector<std::wstring> statusAtMark = {
      L"Searching MODEM ...", L"Wait Modem Reset ...", L"Modem Preprocessing ...",
      L"Downloading ...",     L"Wait Modem Reset ...", L"Wait Modem Reset ...",
      L"Download OK!!!"};
  std::vector<framework::test::Event> refreshes;
  for (const auto& r : window.EventsOf(EventKind::Refresh))
    if (r.dialog == IDD_LOADER_DIALOG) refreshes.push_back(r);
  std::vector<std::size_t> firstShown;
  std::vector<std::wstring> statusShown;
  for (int id : marks) {
    const auto v = std::find_if(refreshes.begin(), refreshes.end(),
                                [id](const auto& r) { return r.texts.at(id) == L"V"; });
    ASSERT_NE(v, refreshes.end()) << id;
    firstShown.push_back(static_cast<std::size_t>(v - refreshes.begin()));
    statusShown.push_back(v->texts.at(IDC_STATUS));
  }
  EXPECT_TRUE(std::is_sorted(firstShown.begin(), firstShown.end()));
  EXPECT_EQ(std::adjacent_find(firstShown.begin() + 1, firstShown.end()), firstShown.end());
  EXPECT_EQ(statusShown, statusAtMark);
  // Each of the three reset waits: a 15 s ramp in 30 steps, then the bar at 0.
  std::vector<int> ramp = {0};
  for (int i = 1; i <= 30; ++i) ramp.push_back(100 * i / 30);
  ramp.push_back(0);
  EXPECT_EQ(Count(window.ProgressPositions(), ramp), 3);
  // The download's beep every 256 blocks, then the default sound at the end.
  std::vector<UINT> beeps(8, kSimpleBeep);
  beeps.push_back(MB_OK);
  EXPECT_EQ(Beeps(), beeps);
  EXPECT_FALSE(g_bBusy);

  EXPECT_TRUE(std::equal(kFirmwareImage, kFirmwareImage + kFirmwareSize, model().Flash().begin()));
  EXPECT_EQ(model().FirmwareVersion(), kFirmwareVersion);
  EXPECT_EQ(model().Nv(), before);
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);  // closed with the dialog
}

TEST_F(LoaderTest, OnBatteryNothingIsSentAndDownloadStaysEnabled) {
  AttachModem();
  AcceptAndDiscover();
  window.Call([&] {
    machine.SetAcLine(AC_LINE_OFFLINE);
    model().GetWireLog()->Clear();
  });
  window.Press(IDC_DOWNLOAD);
  EXPECT_EQ(RunDialog(), -1);  // the scripted user ran out of actions; the dialog stayed open
  EXPECT_EQ(StatusTexts().back(), L"Please, CONNECT AC LINE!!");
  EXPECT_EQ(Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
  EXPECT_TRUE(model().GetWireLog()->Requests().empty());
  EXPECT_TRUE(window.Enabled(IDC_DOWNLOAD));
  EXPECT_FALSE(g_bBusy);
}

TEST_F(LoaderTest, PowerStatusUnreadable) {
  AttachModem();
  AcceptAndDiscover();
  window.Call([&] { machine.FailNext(platform::test::Fault::Power); });
  window.Press(IDC_DOWNLOAD);
  RunDialog();
  EXPECT_EQ(StatusTexts().back(), L"Could not get power status!");
  EXPECT_EQ(Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
  EXPECT_TRUE(window.Enabled(IDC_DOWNLOAD));
}

struct FailureCase {
  const char* name;
  sim::ReplyFaultRule fault;
  std::wstring status;   // at the end
  int lastMark;          // the last step mark that reads "V"
  bool modeChangeShown;  // "Error! Mode Changing" was shown on the way
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateFailureTest : public LoaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateFailureTest, EndsWithItsErrorAndDownloadDisabled) {
  const FailureCase& c = GetParam();
  AttachModem();
  AcceptAndDiscover();
  window.Call([&] { model().GetFaults().replyFaults = {c.fault}; });
  window.Press(IDC_DOWNLOAD);
  EXPECT_EQ(RunDialog(), -1);

  const auto texts = StatusTexts();
  EXPECT_EQ(texts.back(), c.status);
  const int marks[] = {IDC_STEP1, IDC_STEP2, IDC_STEP3, IDC_STEP4, IDC_STEP5, IDC_STEP6, IDC_STEP7};
  for (int m = 1; m <= 7; ++m)
    EXPECT_EQ(window.Text(marks[m - 1]), m <= c.lastMark ? L"V" : L"") << "mark " << m;
  EXPECT_FALSE(window.Enabled(IDC_DOWNLOAD));
  EXPECT_FALSE(g_bBusy);
  ASSERT_FALSE(Beeps().empty());
  EXPECT_EQ(Beeps().back(), MB_ICONEXCLAMATION);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), L"Error! Mode Changing") > 0, c.modeChangeShown);
}

INSTANTIATE_TEST_SUITE_P(
    Update, UpdateFailureTest,
    ::testing::Values(FailureCase{"NvBackup",
                                  {0x26, sim::ReplyFault::kSilent, sim::Faults::kAlways},
                                  L"Error! NV Backup",
                                  3,
                                  false},
                      FailureCase{"Download",
                                  {0x0A, sim::ReplyFault::kSilent, sim::Faults::kAlways},
                                  L"Error! Download",
                                  4,
                                  false},
                      FailureCase{"NvRestore",
                                  {0x27, sim::ReplyFault::kRefused, sim::Faults::kAlways},
                                  L"Error! NV Restore",
                                  5,
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The port refuses the DM speed after the pre-update script: the mode change fails and says
// so with a beep, and the run goes on to the backup, which fails on the closed port.
TEST_F(LoaderTest, FailedModeChangeShowsAndTheRunGoesOn) {
  AttachModem();
  model().SetObserver([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::kAtCommand && e.text.find("SETPN") != std::string::npos)
      machine.FailNext(platform::test::Fault::SetState);
  });
  AcceptAndDiscover();
  window.Press(IDC_DOWNLOAD);
  RunDialog();
  const auto texts = StatusTexts();
  const std::vector<std::wstring> tail = {L"Modem Preprocessing ...", L"Mode Changing ...",
                                          L"Error! Mode Changing", L"NV Backup Processing ...",
                                          L"Error! NV Backup"};
  ASSERT_GE(texts.size(), tail.size());
  EXPECT_EQ(std::vector<std::wstring>(texts.end() - 5, texts.end()), tail);
  EXPECT_EQ(Beeps(), (std::vector<UINT>{MB_ICONEXCLAMATION, MB_ICONEXCLAMATION}));
  EXPECT_FALSE(g_bBusy);
}

}  // namespace
