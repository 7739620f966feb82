/*
 * Checks SetLinkMode and GoOffline on an open scripted link. SetLinkMode(0) writes AT$QCDMG at
 * 115200 baud and, after pauses of 500 and 2000 ms, sets the line to 38400; other modes set 115200
 * without writing. A refused or unreadable line setting leaves the port closed. GoOffline sends
 * the framed offline request up to twice and succeeds once the echo comes back.
 */
#include <string>
#include <vector>

#include "dm_fixture.h"

using platform::test::Fault;

namespace {

struct ModeCase {
  const char* name;
  int mode;
  const char* atAnswer;  // the modem's answer to the switch command; null: silence
  Fault fault;           // Power: the line settings are accepted
  bool result;
  DWORD baud;                 // the line speed afterwards (when accepted)
  std::vector<DWORD> sleeps;  // the pauses, in order
};

class SetLinkModeTest : public DmTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SetLinkModeTest, SwitchesSpeedAfterPauses) {
  const ModeCase& c = GetParam();
  Open();
  // Only mode 0 reads this answer; the error and silence cases show its content does not change
  // the result.
  if (c.atAnswer != nullptr) device->ThenText(c.atAnswer);
  if (c.fault != Fault::Power) backend().FailNext(c.fault);
  const int purgesBefore = backend().purges;

  EXPECT_EQ(link.SetLinkMode(c.mode), c.result);

  // Only the switch into DM says anything to the modem.
  if (c.mode == 0) {
    ASSERT_EQ(device->writes.size(), 1u);
    EXPECT_EQ(Written(0), "AT$QCDMG\r\n");
    EXPECT_EQ(device->writes[0].baud, 115200u);
  } else {
    EXPECT_TRUE(device->writes.empty());
  }
  EXPECT_EQ(backend().sleeps, c.sleeps);
  // At least one purge happens, whatever the mode or outcome.
  EXPECT_GE(backend().purges, purgesBefore + 1);
  if (c.result) {
    EXPECT_EQ(backend().Line(1)->HostLine().BaudRate, c.baud);
    EXPECT_EQ(backend().Line(1)->HostLine().fRtsControl, RTS_CONTROL_ENABLE);
    EXPECT_NE(g_hComm, INVALID_HANDLE_VALUE);
  } else {
    EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
    EXPECT_EQ(backend().openPorts, 0);
  }
}

// A SetState fault refuses the new settings after the first pause. A GetState fault fails before
// any settings are written. In both cases only the 500 ms pause occurs.
INSTANTIATE_TEST_SUITE_P(
    Dm, SetLinkModeTest,
    ::testing::Values(
        ModeCase{"DmMode", 0, "0\r", Fault::Power, true, 38400, {500, 2000}},
        ModeCase{"DmModeAtError", 0, "4\r", Fault::Power, true, 38400, {500, 2000}},
        ModeCase{"DmModeAtSilence", 0, nullptr, Fault::Power, true, 38400, {500, 2000}},
        ModeCase{"AfterReset", 1, nullptr, Fault::Power, true, 115200, {500, 2000}},
        ModeCase{"BootDownloader", 2, nullptr, Fault::Power, true, 115200, {500, 2000}},
        ModeCase{"OtherMode", 7, nullptr, Fault::Power, true, 115200, {500, 2000}},
        ModeCase{"DmModeRefused", 0, "0\r", Fault::SetState, false, 0, {500}},
        ModeCase{"SettingsUnreadable", 2, nullptr, Fault::GetState, false, 0, {500}}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes that arrive after the AT answer but before the speed change must be purged, so nothing is
// left to read afterwards.
TEST_F(DmTest, SetLinkModeDropsWhatArrivedBeforeTheSpeedChange) {
  Open();
  device->ThenText("0\r");
  Arrive("garbage", 300);  // after the AT answer, during the pause before the speed change
  EXPECT_TRUE(link.SetLinkMode(0));
  BYTE left[16];
  EXPECT_EQ(backend().Line(1)->TakeArrived(left, sizeof left), 0u);
}

struct OfflineCase {
  const char* name;
  std::vector<std::vector<BYTE>> replies;  // one per attempt; empty: silence
  bool result;
  int attempts;
  std::vector<DWORD> sleeps;
  const char* trace;  // the last trace, or "" for none
};

class GoOfflineTest : public DmTest, public ::testing::WithParamInterface<OfflineCase> {};

// Every attempt writes the offline request in the trailing-flag form and pauses 200 ms before
// reading; success adds a final 2000 ms pause.
TEST_P(GoOfflineTest, MakesAtMostTwoAttempts) {
  const OfflineCase& c = GetParam();
  Open();
  for (const auto& reply : c.replies) {
    platform::test::ScriptedDevice::Reply r;
    // An empty reply schedules an attempt that gets no answer.
    if (!reply.empty()) r.push_back({5000, reply});
    device->Then(r);
  }
  EXPECT_EQ(link.GoOffline(), c.result);
  ASSERT_EQ(device->writes.size(), static_cast<std::size_t>(c.attempts));
  for (const auto& write : device->writes) EXPECT_EQ(write.bytes, HexBytes("29 01 00 31 40 7E 7E"));
  EXPECT_EQ(backend().sleeps, c.sleeps);
  if (std::string(c.trace).empty()) {
    EXPECT_TRUE(backend().traces.empty());
  } else {
    ASSERT_FALSE(backend().traces.empty());
    EXPECT_EQ(backend().traces.back(), c.trace);
  }
}

// SecondAttempt keeps the first attempt's wait-failure trace even though the call succeeds.
// LongerReplyAccepted shows that bytes after the echo do not fail it.
INSTANTIATE_TEST_SUITE_P(
    Dm, GoOfflineTest,
    ::testing::Values(
        OfflineCase{"FirstAttempt", {Framed("29 01 00")}, true, 1, {200, 2000}, ""},
        OfflineCase{"SecondAttempt",
                    {{}, Framed("29 01 00")},
                    true,
                    2,
                    {200, 200, 2000},
                    "WaitCommResponse=29())"},
        OfflineCase{
            "LongerReplyAccepted", {Framed("29 01 00 00 00 00 00 00")}, true, 1, {200, 2000}, ""},
        OfflineCase{"WrongEchoTwice",
                    {Framed("13 29 01 00"), Framed("13 29 01 00")},
                    false,
                    2,
                    {200, 200},
                    "Not Correct Rep=29 (29:13)"},
        OfflineCase{"SilenceTwice", {{}, {}}, false, 2, {200, 200}, "WaitCommResponse=29())"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
