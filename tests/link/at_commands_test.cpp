/*
 * Tests the link's AT-command layer against the fixture's scripted device: how SendAtCommand
 * judges the result code and copies the answer's text, how long it waits for that answer, how
 * InitModem builds its version string, and how the script runners report progress and pause. Each
 * test opens the port, queues the device's answers (Then, ThenText, Arrive), makes one call, and
 * then checks what was written, when, and what came back.
 */
#include <cstring>
#include <string>
#include <vector>

#include "link/at_scripts.h"
#include "link_fixture.h"
#include "platform/services.h"

namespace {

struct AtCase {
  const char* name;
  std::vector<std::string> reads;  // the answer, one entry per read
  // The result-code character that counts as success for this case.
  char expected;
  // Whether SendAtCommand is expected to return nonzero.
  bool result;
  const char* reply;  // null: the reply buffer is left untouched
};

class SendAtCommandTest : public LinkTest, public ::testing::WithParamInterface<AtCase> {};

TEST_P(SendAtCommandTest, JudgesResultAndCopiesText) {
  const AtCase& c = GetParam();
  Open();
  platform::test::ScriptedDevice::Reply reply;
  for (std::size_t i = 0; i < c.reads.size(); ++i)
    reply.push_back({(i + 1) * 2000, platform::test::Bytes(c.reads[i])});
  // The i-th read is scheduled at (i + 1) * 2000 on the device's timeline, so each entry arrives
  // as a separate chunk.
  device->Then(reply);
  char text[40];
  // The '#' fill shows whether the call wrote into the buffer at all; the null-reply cases check
  // that its first byte is still '#'.
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(link.SendAtCommand("AT+GMR\r", text, sizeof text, c.expected) != 0, c.result);
  EXPECT_EQ(Written(0), "AT+GMR\r");
  if (c.reply == nullptr) {
    EXPECT_EQ(text[0], '#');
  } else {
    EXPECT_STREQ(text, c.reply);
  }
}

// In LongTextCutToBuffer the 46-character text is cut to 39 characters plus the terminator to fit
// the 40-byte buffer. In Silence and OnlySingleBytes nothing is copied.
INSTANTIATE_TEST_SUITE_P(
    Link, SendAtCommandTest,
    ::testing::Values(AtCase{"Ok", {"0\r"}, '0', true, ""},
                      AtCase{"Error", {"4\r"}, '0', false, ""},
                      AtCase{"ExpectedOtherCode", {"4\r"}, '4', true, ""},
                      AtCase{"TextAndResult", {"REV: TQZ0.2.9\r\n0\r"}, '0', true, "REV: TQZ0.2.9"},
                      AtCase{"TextAndError", {"REV: TQZ0.2.9\r\n4\r"}, '0', false, "REV: TQZ0.2.9"},
                      // The first read ends at the text's '\r': the byte before it is judged, and
                      // the text loses its last three characters.
                      AtCase{"SplitAnswer", {"REV: TQZ0.2.9\r", "\n0\r"}, '0', false, "REV: TQZ0."},
                      AtCase{"ThreeBytes", {"x0\r"}, '0', true, ""},
                      AtCase{"Silence", {}, '0', false, nullptr},
                      AtCase{"OnlySingleBytes", {"0", "\r"}, '0', false, nullptr},
                      AtCase{"LongTextCutToBuffer",
                             {"0123456789012345678901234567890123456789012345\r\n0\r"},
                             '0',
                             true,
                             "012345678901234567890123456789012345678"}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer is awaited 3000 ms from the start of the call, and not a millisecond longer.
TEST_F(LinkTest, SendAtCommandWaitsThreeSecondsForTheAnswer) {
  struct Row {
    std::uint64_t answerAfterMs;
    bool result;
    std::uint64_t tookMs;
  };
  // An answer at 2990 ms arrives inside the window, and the call returns at that moment. One at
  // 3010 ms comes too late, and the call gives up at exactly 3000 ms.
  for (const Row& row : {Row{2990, true, 2990}, Row{3010, false, 3000}}) {
    Open();
    Arrive("0\r", row.answerAfterMs);
    const std::uint64_t start = NowMs();
    EXPECT_EQ(link.SendAtCommand("AT\r", nullptr, 0, '0') != 0, row.result) << row.answerAfterMs;
    EXPECT_EQ(NowMs() - start, row.tookMs) << row.answerAfterMs;
    // Closed each round so that the next Open starts from a fresh port.
    link.ClosePort();
  }
}

TEST_F(LinkTest, SendAtCommandIgnoresWhatArrivedBefore) {
  Open();
  Arrive("0\r");        // left over from earlier traffic
  backend().Sleep(10);  // it has arrived before the command
  device->ThenText("4\r");
  // Returns false because the stale "0\r" is not counted; only the "4\r" that answers the command
  // is judged.
  EXPECT_FALSE(link.SendAtCommand("AT\r", nullptr, 0, '0'));
}

TEST_F(LinkTest, SendAtCommandWriteFailureLeavesReplyUntouched) {
  Open();
  // The write fails before anything reaches the device, so no write is recorded and the reply text
  // keeps its contents.
  backend().FailNext(platform::test::Fault::Write);
  char text[40] = "untouched";
  EXPECT_FALSE(link.SendAtCommand("AT\r", text, sizeof text, '0'));
  EXPECT_STREQ(text, "untouched");
  EXPECT_TRUE(device->writes.empty());
}

// --- InitModem -------------------------------------------------------------------------------

struct VersionCase {
  const char* name;
  const char* revision;  // null: no answer to the revision query
  const char* version;
};

class InitModemTest : public LinkTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(InitModemTest, ExtractsVersion) {
  const VersionCase& c = GetParam();
  Open();
  device->ThenText("0\r");  // ATE0V0
  device->ThenText("0\r");  // AT$KXMODE=OFFLINE
  if (c.revision != nullptr) device->ThenText(std::string(c.revision) + "\r\n0\r");
  char version[24];
  std::memset(version, '#', sizeof version);
  link.InitModem(version, sizeof version);
  EXPECT_STREQ(version, c.version);
}

// The version is "From: " plus the text from the first 'T' at index 5 or later. It is cut to the
// 24-byte buffer: 6 + 17 characters and a terminator, as in LongVersionCutToBuffer.
INSTANTIATE_TEST_SUITE_P(
    Link, InitModemTest,
    ::testing::Values(VersionCase{"Revision", "REV: TQZ0.2.9", "From: TQZ0.2.9"},
                      VersionCase{"FirstTFromIndexFive", "REV 1.0TQZ0.3.7", "From: TQZ0.3.7"},
                      VersionCase{"TAtIndexFiveIsKept", "ABCDETail", "From: Tail"},
                      VersionCase{"TOnlyBeforeIndexFive", "TTTTTqz0.1", "From: "},
                      VersionCase{"NoT", "REV: 1.2.3", "From: "},
                      VersionCase{"ShortText", "TQZ", "From: "},
                      VersionCase{"NoAnswer", nullptr, "From: "},
                      VersionCase{"LongVersionCutToBuffer", "REV: TQZ0123456789ABCDEFGHIJ",
                                  "From: TQZ0123456789ABCD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, InitModemSendsItsCommandsWithPauses) {
  Open();
  device->ThenText("0\r");
  device->ThenText("0\r");
  device->ThenText("REV: TQZ0.2.9\r\n0\r");
  char version[24];
  link.InitModem(version, sizeof version);
  ASSERT_EQ(device->writes.size(), 3u);
  EXPECT_EQ(Written(0), "ATE0V0\r");
  EXPECT_EQ(Written(1), "AT$KXMODE=OFFLINE\r");
  EXPECT_EQ(Written(2), "AT+GMR\r");
  // The times are in microseconds: a 500 ms pause after ATE0V0 and a 1000 ms pause after
  // AT$KXMODE=OFFLINE.
  EXPECT_EQ(device->writes[1].atUs - device->writes[0].atUs, 500'000u);
  EXPECT_EQ(device->writes[2].atUs - device->writes[1].atUs, 1'000'000u);
}

TEST_F(LinkTest, InitModemWithoutBufferThrowsAwayItsAnswersAndAsksNoRevision) {
  Open();
  device->ThenText("0\r");
  device->ThenText("0\r");
  link.InitModem(nullptr, 0);
  ASSERT_EQ(device->writes.size(), 2u);
  // The two pauses add up: 500 + 1000 = 1500 ms.
  EXPECT_EQ(NowMs(), 1500u);
  // The answers to the two commands are gone: nothing is left for the next exchange.
  BYTE left[16];
  // Starts at 1 so that a read returning zero bytes is seen to have set it.
  DWORD got = 1;
  ASSERT_TRUE(ReadFile(g_hComm, left, sizeof left, &got, nullptr));
  EXPECT_EQ(got, 0u);
}

// --- Scripts ---------------------------------------------------------------------------------

TEST_F(LinkTest, BuiltInScriptsSendOneCommandEach) {
  Open();
  // Answers every write with "0\r" 5000 later on the device's timeline.
  device->otherwise = [](platform::test::DeviceLine& line, const std::vector<BYTE>&) {
    line.Send(line.NowUs() + 5000, platform::test::Bytes("0\r"));
  };
  link.RunAtScript(1);
  link.RunAtScript(0);
  ASSERT_EQ(device->writes.size(), 2u);
  EXPECT_EQ(Written(0), "AT*SKT*SETPN=0\r");
  EXPECT_EQ(Written(1), "AT$CUSTID=RIVURIZ\r");
  // Each one-command script reports 0, then 100, then 0 again, which gives three positions per
  // script.
  EXPECT_EQ(progress.positions, (std::vector<int>{0, 100, 0, 0, 100, 0}));
}

TEST_F(LinkTest, ScriptProgressAndPauses) {
  Open();
  const char* const four[] = {"AT1\r", "AT2\r", "AT3\r", "AT4\r", "END", "AT5\r"};
  link.RunAtCommands(four);  // silent modem: results are not examined
  // "END" ends the list, so AT5 is never sent. Progress steps by 100 / 4 = 25 per command and
  // returns to 0 at the end.
  EXPECT_EQ(progress.positions, (std::vector<int>{0, 25, 50, 75, 100, 0}));
  ASSERT_EQ(device->writes.size(), 4u);
  EXPECT_EQ(Written(3), "AT4\r");
  // One 500 ms pause for each command sent.
  EXPECT_EQ(backend().sleeps, (std::vector<DWORD>{500, 500, 500, 500}));
}

TEST_F(LinkTest, EmptyScriptSendsNothing) {
  Open();
  const char* const empty[] = {"END", "AT\r"};
  link.RunAtCommands(empty);
  EXPECT_TRUE(device->writes.empty());
  // An empty script still reports 0 twice, at its start and at its end.
  EXPECT_EQ(progress.positions, (std::vector<int>{0, 0}));
}

}  // namespace
