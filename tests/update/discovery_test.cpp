// Discovery from the dialog's first timer tick: the modem found, its version shown, its serial
// number kept and the modem announced, or none.
#include <algorithm>
#include <functional>
#include <string>

#include "../support/loader_fixture.h"
#include "data/firmware_image.h"

namespace {

using framework::Announcement;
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

// The modem found is announced once, after its version and serial number were read: the port
// (also one of two digits, named with --port), the device that port opened, the version and
// serial the modem told (null when it told none), the carried version, and whether the modem
// runs it already.
struct FoundCase {
  const char* name;
  int port;
  bool named;  // the port given with --port; otherwise found by the search of COM1 to COM9
  std::function<void(sim::Settings&)> configure;
  std::function<void(sim::Modem&)> prepare;  // after the modem has started
  Announcement::Value serial;
  const char* version;
};

class DiscoveryAnnouncementTest : public LoaderTest,
                                  public ::testing::WithParamInterface<FoundCase> {};

TEST_P(DiscoveryAnnouncementTest, AnnouncesTheModemFound) {
  const FoundCase& c = GetParam();
  sim::Settings settings;
  if (c.configure) c.configure(settings);
  AttachModem(settings, c.port);
  if (c.prepare) c.prepare(model());
  AcceptAndDiscover();
  CLoaderDlg dlg;
  if (c.named) dlg.m_link.m_nProbePort = c.port;
  dlg.DoModal();
  EXPECT_EQ(window.Text(IDC_STATUS), L"Ready to DOWNLOAD ...");
  ASSERT_EQ(window.Announcements().size(), 1u);
  const Announcement& found = window.Announcements().front();
  EXPECT_EQ(found.kind, "found");
  const std::vector<std::pair<std::string, Announcement::Value>> expected = {
      {"port", static_cast<long long>(c.port)},
      {"device", std::string("virtual:COM") + std::to_string(c.port)},
      {"version", std::string(c.version)},
      {"serial", c.serial},
      {"carried", std::string(kFirmwareVersion)},
      {"current", std::string(c.version) == kFirmwareVersion}};
  EXPECT_EQ(found.fields, expected);
  // Announced once the serial was asked for: the same serial as the backups will carry.
  EXPECT_EQ(model().AtCommands().back(), "AT+GSN");
}

void RunCarriedImage(sim::Modem& modem) {
  std::copy(kFirmwareImage, kFirmwareImage + kFirmwareSize, modem.Flash().begin());
  modem.PowerCycle(0);
}

INSTANTIATE_TEST_SUITE_P(
    Update, DiscoveryAnnouncementTest,
    ::testing::Values(
        FoundCase{"WithSerial", 1, false, nullptr, nullptr, std::string("910A2DEC890"), "TQZ0.2.9"},
        FoundCase{"WithoutSerial", 1, false, [](sim::Settings& s) { s.noSerial = true; }, nullptr,
                  std::monostate{}, "TQZ0.2.9"},
        FoundCase{"NamedPortOfTwoDigits", 42, true, nullptr, nullptr, std::string("910A2DEC890"),
                  "TQZ0.2.9"},
        FoundCase{"RunsTheCarriedVersion", 3, false, [](sim::Settings& s) { s.bootUs = 0; },
                  RunCarriedImage, std::string("910A2DEC890"), kFirmwareVersion}),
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
  EXPECT_TRUE(window.Announcements().empty());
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
