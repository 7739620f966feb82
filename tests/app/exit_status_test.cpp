// The program's exit status, from how the main dialog's run ended.
#include "../support/loader_fixture.h"
#include "app/loader_app.h"

namespace {

// One run: whether a modem is attached, the user's actions queued before the program starts, and
// the exit status expected.
struct ExitCase {
  const char* name;
  bool modem;
  std::vector<framework::test::UserAction> actions;
  int status;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture supplies the window, AttachModem and theApp used below.
class ExitStatusTest : public LoaderTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitStatusTest, TellsHowTheRunEnded) {
  using framework::test::UserAction;
  if (GetParam().modem) AttachModem();
  for (const auto& action : GetParam().actions) window.Queue(action);
  // InitInstance returns false once the dialog has run through the queued actions; ExitInstance
  // then gives the status.
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(theApp.ExitInstance(), GetParam().status);
}

using framework::test::UserAction;

// IDOK passes the disclaimer, Tick(1) fires the discovery timer, and Download then updates for 0;
// no modem, or a close after discovery, gives 1; cancelling the disclaimer gives 2.
INSTANTIATE_TEST_SUITE_P(
    App, ExitStatusTest,
    ::testing::Values(ExitCase{"Updated",
                               true,
                               {UserAction::Press(IDOK), UserAction::Tick(1),
                                UserAction::Press(IDC_DOWNLOAD)},
                               0},
                      ExitCase{"NoModem", false, {UserAction::Press(IDOK), UserAction::Tick(1)}, 1},
                      ExitCase{"ClosedAfterDiscovery",
                               true,
                               {UserAction::Press(IDOK), UserAction::Tick(1), UserAction::Close()},
                               1},
                      ExitCase{"DisclaimerRefused", true, {UserAction::Press(IDCANCEL)}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
