// Discovery from the dialog's first timer tick: the modem found, its version shown and its serial
// number kept, or none.
#include <functional>
#include <string>

#include "../support/loader_fixture.h"

namespace {

using framework::test::EventKind;

TEST_F(LoaderTest, ModemFoundShowsItsVersionAndEnablesDownload) {
  AttachModem();
  AcceptAndDiscover();
  EXPECT_EQ(RunDialog(), -1);
  EXPECT_EQ(window.Text(IDC_STATUS), L"Ready to DOWNLOAD ...");
  EXPECT_EQ(window.Text(IDC_FROM), L"From: TQZ0.2.9");
  EXPECT_EQ(window.Text(IDC_TO), L"To: TQZ0.3.7");
  EXPECT_TRUE(window.Enabled(IDC_DOWNLOAD));
  EXPECT_TRUE(Beeps().empty());
  EXPECT_EQ(window.ProgressPos(), 0);
  // Both texts appear at the one refresh after the search.
  const auto from = window.RefreshedTexts(IDC_FROM);
  const auto status = window.RefreshedTexts(IDC_STATUS);
  ASSERT_FALSE(from.empty());
  EXPECT_EQ(from.size(), status.size());
  EXPECT_EQ(from[from.size() - 2], L"From:");
}

// Discovery reads the modem's serial number for the backups to come, in whichever form the
// modem prints it; a modem that tells none, or a text that is no serial, leaves it unknown. The
// panel shows the same either way.
struct SerialCase {
  const char* name;
  std::function<void(sim::Settings&)> configure;
  const char* serial;  // as the link keeps it; "": unknown
};

class DiscoverySerialTest : public LoaderTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(DiscoverySerialTest, KeepsTheModemsSerial) {
  sim::Settings settings;
  GetParam().configure(settings);
  AttachModem(settings);
  AcceptAndDiscover();
  CLoaderDlg dlg;
  dlg.DoModal();
  EXPECT_EQ(dlg.m_link.m_strModemSerial, GetParam().serial);
  EXPECT_EQ(window.Text(IDC_STATUS), L"Ready to DOWNLOAD ...");
  EXPECT_EQ(window.Text(IDC_FROM), L"From: TQZ0.2.9");
  EXPECT_TRUE(window.Enabled(IDC_DOWNLOAD));
  EXPECT_TRUE(Beeps().empty());
}

void SetSerial(sim::Settings& s, const char* serial, sim::SerialForm form) {
  s.serial = serial;
  s.serialForm = form;
}

INSTANTIATE_TEST_SUITE_P(
    Update, DiscoverySerialTest,
    ::testing::Values(
        SerialCase{"DerivedFromTheNvSeed", [](sim::Settings&) {}, "910A2DEC890"},
        SerialCase{"LabelForm",
                   [](sim::Settings& s) { SetSerial(s, "12345678901", sim::SerialForm::kLabel); },
                   "12345678901"},
        SerialCase{"HexFormMixedCase",
                   [](sim::Settings& s) { SetSerial(s, "1a2B3c4D5e6", sim::SerialForm::kHex); },
                   "1a2B3c4D5e6"},
        SerialCase{"TooLongToBeOne",
                   [](sim::Settings& s) {
                     SetSerial(s, "123456789012345678901234567890123", sim::SerialForm::kPlain);
                   },
                   ""},
        SerialCase{"ModemTellsNone", [](sim::Settings& s) { s.noSerial = true; }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, NoModemFound) {
  AcceptAndDiscover();         // nothing behind any port
  window.Press(IDC_DOWNLOAD);  // a disabled button cannot be pressed
  RunDialog();
  ASSERT_FALSE(window.EventsOf(EventKind::CommandRefused).empty());
  EXPECT_EQ(window.EventsOf(EventKind::CommandRefused).back().id, IDC_DOWNLOAD);
  EXPECT_EQ(window.Text(IDC_STATUS), L"Error! NO MODEM FOUND");
  EXPECT_EQ(window.Text(IDC_FROM), L"From:");
  EXPECT_FALSE(window.Enabled(IDC_DOWNLOAD));
  EXPECT_EQ(Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
  EXPECT_EQ(machine.opens.size(), 9u);
}

// The timer is killed before the ports are probed, so a second tick finds it gone.
TEST_F(LoaderTest, DiscoveryTimerIsKilledBeforeProbing) {
  AttachModem();
  window.Press(IDOK);
  std::size_t killedAt = 0;
  std::size_t probedAt = 0;
  model().SetObserver([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::kAtCommand && probedAt == 0) probedAt = window.Events().size();
  });
  window.Tick(1);
  window.Tick(1);
  RunDialog();
  const auto& events = window.Events();
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i].kind == EventKind::TimerKilled && events[i].id == 1) killedAt = i + 1;
  ASSERT_NE(killedAt, 0u);
  EXPECT_LT(killedAt, probedAt);
  EXPECT_EQ(window.EventsOf(EventKind::Tick).size(), 1u);
  EXPECT_EQ(window.EventsOf(EventKind::TickRefused).size(), 1u);
  EXPECT_EQ(model().AtCommands().front(), "ATE0V0");
}

}  // namespace
