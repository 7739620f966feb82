/*
 * Drives CModemLink::DmTransact against a scripted device. Each case writes a request, schedules
 * the reply as timed reads and may inject a line fault. It then checks the result, the reported
 * length, the reply bytes, that the caller's buffer is untouched past them, and the last trace.
 * checkEcho 1 compares the reply's first three bytes with the request's, and leadingFlag 1 selects
 * the closing request's form. Further tests check the single framed write, the purge and 200 ms
 * pause before reading, the three-second silence timeout and the longest accepted request.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "dm/dm_buffers.h"
#include "dm_fixture.h"

using platform::test::Fault;
using platform::test::ScriptedDevice;

namespace {

// Fill value of the reply buffer; any byte still 0xAA beyond the reply shows DmTransact stored
// nothing there.
constexpr BYTE kUntouched = 0xAA;
// Sentinel for the reply length; a case expecting it asserts that DmTransact never set the length,
// as on silence or a failed write.
constexpr int kUntouchedLength = -7;

struct TransactCase {
  const char* name;
  const char* request;
  // Passed straight to DmTransact. With 1 the request is wrapped in single flags, as the close
  // request is written; with 0 the frame ends with two trailing flags.
  int leadingFlag;
  // With 1 the reply must echo the request. The EchoCheckOnlyWhenOne case shows that 2 skips the
  // check like 0 does.
  int checkEcho;
  // The reply as read by read, each arriving `kReadGapMs` after the one before it, the first
  // after the pause that follows the write. Empty: silence.
  std::vector<std::vector<BYTE>> reads;
  bool result;
  int replyLength;             // kUntouchedLength: not set
  const char* reply;           // the reply buffer's first bytes ("": untouched)
  const char* trace;           // the last trace, or "" for none
  Fault fault = Fault::Power;  // Power: no fault on the line
  // Capacity passed to DmTransact, while the buffer itself stays 256 bytes, so a store past a
  // smaller capacity is visible.
  int replyCapacity = 200;
};

// Spacing between scripted reads; three reads arrive 230, 260 and 290 ms after the write.
constexpr std::uint64_t kReadGapMs = 30;

// Takes a by value and appends b to it; used to build a reply longer than the receive buffer.
std::vector<BYTE> Cat(std::vector<BYTE> a, const std::vector<BYTE>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The modem's echo of the offline request 29 01 00: the same bytes, their FCS 31 40 and a single
// closing flag.
const std::vector<BYTE> kOfflineEcho = {0x29, 0x01, 0x00, 0x31, 0x40, 0x7E};

class DmTransactTest : public DmTest, public ::testing::WithParamInterface<TransactCase> {};

TEST_P(DmTransactTest, SendsFramedRequestAndJudgesReply) {
  const TransactCase& c = GetParam();
  Open();
  // Read i is scheduled in device microseconds, at (200 + (i + 1) * 30) * 1000, so the first read
  // lands 30 ms after the 200 ms pause.
  ScriptedDevice::Reply reply;
  for (std::size_t i = 0; i < c.reads.size(); ++i)
    reply.push_back({(200 + (i + 1) * kReadGapMs) * 1000, c.reads[i]});
  device->Then(reply);
  // Only a case naming a fault other than Power asks the backend to fail.
  if (c.fault != Fault::Power) backend().FailNext(c.fault);
  // Traces are counted from here, so anything traced while opening is not mistaken for the call's
  // trace.
  const std::size_t tracesBefore = backend().traces.size();

  const std::vector<BYTE> request = HexBytes(c.request);
  std::vector<BYTE> buffer(256, kUntouched);
  int replyLength = kUntouchedLength;
  EXPECT_EQ(link.DmTransact(request.data(), static_cast<int>(request.size()), buffer.data(),
                            c.replyCapacity, &replyLength, c.leadingFlag, c.checkEcho),
            c.result);

  EXPECT_EQ(replyLength, c.replyLength);
  const std::vector<BYTE> expected = HexBytes(c.reply);
  // Only the expected prefix is compared. Cases with length 0 expect byte 0 to read 00.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
  // Nothing is stored past the reply, nor past the caller's capacity.
  const std::size_t end = std::max<std::size_t>(expected.size(), std::max(replyLength, 0));
  // The untouched region starts at the larger of the expected prefix and the reported length. For
  // example, WrongFcs expects "00" with length 0, so end is 1 and bytes 1 to 255 must still be
  // 0xAA.
  EXPECT_TRUE(
      std::all_of(buffer.begin() + end, buffer.end(), [](BYTE b) { return b == kUntouched; }));
  // An empty expected trace means the call must add no trace at all.
  if (std::string(c.trace).empty()) {
    EXPECT_EQ(backend().traces.size(), tracesBefore);
  } else {
    ASSERT_GT(backend().traces.size(), tracesBefore);
    EXPECT_EQ(backend().traces.back(), c.trace);
  }
}

// Fields in order: name, request, leadingFlag, checkEcho, reads, result, replyLength, reply,
// trace, then an optional fault and capacity. In a mismatch trace the pair shows the request byte
// and the reply byte, as (29:13) and (0:5) show. A 5-byte reply with capacity 4 fails with length
// 0, but capacity 5 succeeds. A reply that never reaches a flag, or overflows the receive buffer,
// fails as a wait failure with the length left unset.
INSTANTIATE_TEST_SUITE_P(
    Dm, DmTransactTest,
    ::testing::Values(
        TransactCase{
            "EchoInOneRead", "29 01 00", 0, 1, {kOfflineEcho}, true, 5, "29 01 00 31 40", ""},
        TransactCase{"ReplyInSeveralReads",
                     "29 01 00",
                     0,
                     1,
                     {{0x29, 0x01}, {0x00, 0x31}, {0x40, 0x7E}},
                     true,
                     5,
                     "29 01 00 31 40",
                     ""},
        TransactCase{"WrongFcs",
                     "29 01 00",
                     0,
                     1,
                     {{0x29, 0x01, 0x00, 0x31, 0x41, 0x7E}},
                     false,
                     0,
                     "00",
                     "Dm Rcv CRC."},
        TransactCase{"EchoMismatch",
                     "29 01 00",
                     0,
                     1,
                     {Framed("13 01 00")},
                     false,
                     5,
                     "13 01 00",
                     "Not Correct Rep=29 (29:13)"},
        TransactCase{"EchoMismatchThirdByte",
                     "29 01 00",
                     0,
                     1,
                     {Framed("29 01 05")},
                     false,
                     5,
                     "29 01 05",
                     "Not Correct Rep=29 (0:5)"},
        TransactCase{
            "NoEchoCheckAcceptsAnyContent", "3A", 0, 0, {Framed("13 3A")}, true, 4, "13 3A", ""},
        TransactCase{"EchoCheckOnlyWhenOne",
                     "29 01 00",
                     0,
                     2,
                     {Framed("13 01 00")},
                     true,
                     5,
                     "13 01 00",
                     ""},
        TransactCase{"ShortReplyFailsEchoCheck",
                     "29 01 00",
                     0,
                     1,
                     {{0x00, 0x00, 0x7E}},
                     false,
                     2,
                     "00 00",
                     "Dm Rcv too short."},
        // The reply 29 01 ends with its FCS E5 EA: the FCS is not taken for the third echo byte.
        TransactCase{"TwoByteReplyFailsEchoCheck",
                     "29 01 E5",
                     0,
                     1,
                     {Framed("29 01")},
                     false,
                     4,
                     "29 01 E5 EA",
                     "Dm Rcv too short."},
        TransactCase{
            "ShortReplyWithoutEchoCheck", "3A", 0, 0, {{0x00, 0x00, 0x7E}}, true, 2, "00 00", ""},
        // The closing request's answer is judged by its first two bytes; the bytes themselves
        // are handed back as they came, cut to the caller's capacity.
        TransactCase{"CloseAcknowledged",
                     "0A",
                     1,
                     0,
                     {{0x7E, 0x02, 0x6A, 0xD3, 0x7E}},
                     true,
                     5,
                     "7E 02 6A D3 7E",
                     ""},
        TransactCase{"CloseAckWithoutFcsCheck", "0A", 1, 0, {{0x7E, 0x02}}, true, 2, "7E 02", ""},
        TransactCase{"CloseAckCutToCapacity",
                     "0A",
                     1,
                     0,
                     {{0x7E, 0x02, 0x6A, 0xD3, 0x7E}},
                     true,
                     3,
                     "7E 02 6A",
                     "",
                     Fault::Power,
                     3},
        TransactCase{"CloseRefused",
                     "0A",
                     1,
                     0,
                     {{0x7E, 0x03, 0x00, 0x00, 0x7E}},
                     false,
                     5,
                     "7E 03 00 00 7E",
                     ""},
        TransactCase{
            "CloseSilence", "0A", 1, 0, {}, false, kUntouchedLength, "", "WaitCommResponse=A(\n)"},
        TransactCase{
            "Silence", "29 01 00", 0, 1, {}, false, kUntouchedLength, "", "WaitCommResponse=29())"},
        TransactCase{"ReplyWithoutFlag",
                     "29 01 00",
                     0,
                     1,
                     {{0x29, 0x01, 0x00, 0x31, 0x40}},
                     false,
                     kUntouchedLength,
                     "",
                     "WaitCommResponse=29())"},
        TransactCase{"WriteFails",
                     "29 01 00",
                     0,
                     1,
                     {kOfflineEcho},
                     false,
                     kUntouchedLength,
                     "",
                     "SendDmCmdWaitRsp=29())",
                     Fault::Write},
        TransactCase{"ShortWrite",
                     "29 01 00",
                     0,
                     1,
                     {kOfflineEcho},
                     false,
                     kUntouchedLength,
                     "",
                     "Dm Sending text length.",
                     Fault::ShortWrite},
        TransactCase{"ReadFails",
                     "29 01 00",
                     0,
                     1,
                     {kOfflineEcho},
                     false,
                     kUntouchedLength,
                     "",
                     "WaitCommResponse=29())",
                     Fault::Read},
        TransactCase{"ReplyTooBigForCaller",
                     "29 01 00",
                     0,
                     1,
                     {kOfflineEcho},
                     false,
                     0,
                     "00",
                     "Dm Rcv too long.",
                     Fault::Power,
                     4},
        TransactCase{"ReplyFillsCallerExactly",
                     "29 01 00",
                     0,
                     1,
                     {kOfflineEcho},
                     true,
                     5,
                     "29 01 00 31 40",
                     "",
                     Fault::Power,
                     5},
        TransactCase{"ReplyTooBigForReceiveBuffer",
                     "29 01 00",
                     0,
                     1,
                     {Cat(std::vector<BYTE>(150, 0x29), std::vector<BYTE>(60, 0x7E))},
                     false,
                     kUntouchedLength,
                     "",
                     "WaitCommResponse=29())"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reply is scheduled 5 ms after the write, well before the 200 ms pause ends.
TEST_F(DmTest, WritesOneFramePausesThenReads) {
  Open();
  const int purgesBefore = backend().purges;
  // The reply is already there when the pause ends.
  device->Then({{5000, Framed("29 01 00")}});
  const std::vector<BYTE> request = HexBytes("29 01 00");
  BYTE reply[8];
  int replyLength = 0;
  const std::uint64_t start = NowMs();
  EXPECT_TRUE(link.DmTransact(request.data(), 3, reply, sizeof reply, &replyLength, 0, 1));
  ASSERT_EQ(device->writes.size(), 1u);
  // A data request goes out in the trailing-flag form: packet, FCS low byte then high byte, and
  // two flags.
  EXPECT_EQ(WrittenBytes(0), HexBytes("29 01 00 31 40 7E 7E"));
  // The write's microsecond time, divided down to ms, must equal the start, so nothing runs before
  // the write.
  EXPECT_EQ(device->writes[0].atUs / 1000, start);
  EXPECT_EQ(backend().purges, purgesBefore + 1);
  // Exactly one sleep, the 200 ms pause between the write and the read.
  EXPECT_EQ(backend().sleeps, std::vector<DWORD>{200});
  EXPECT_GE(NowMs() - start, 200u);
}

// With leadingFlag 1 the five written bytes are a flag, 0A, its FCS 22 5F and a closing flag.
// checkEcho 0 lets the 7E 02 answer pass.
TEST_F(DmTest, CloseRequestUsesLeadingFlagForm) {
  Open();
  device->Then({{5000, {0x7E, 0x02}}});
  const BYTE request[1] = {0x0A};
  BYTE reply[8] = {};
  int replyLength = kUntouchedLength;
  EXPECT_TRUE(link.DmTransact(request, 1, reply, sizeof reply, &replyLength, 1, 0));
  EXPECT_EQ(WrittenBytes(0), HexBytes("7E 0A 22 5F 7E"));
}

// With nothing scheduled, the call fails after the 200 ms pause plus a 3000 ms wait, so the
// elapsed time falls between 3200 and 3300 ms.
TEST_F(DmTest, SilenceTimesOutAfterThreeSeconds) {
  Open();
  const std::vector<BYTE> request = HexBytes("29 01 00");
  BYTE reply[8];
  int replyLength = 0;
  const std::uint64_t start = NowMs();
  EXPECT_FALSE(link.DmTransact(request.data(), 3, reply, sizeof reply, &replyLength, 0, 1));
  EXPECT_GE(NowMs() - start, 3200u);
  EXPECT_LE(NowMs() - start, 3300u);
}

struct LengthCase {
  const char* name;
  int length;
  // Whether DmTransact accepts and writes a request of this length.
  bool framed;
};

class RequestLengthTest : public DmTest, public ::testing::WithParamInterface<LengthCase> {};

// The block write, every byte stuffed, is the longest frame; a longer request is refused
// before anything is written.
TEST_P(RequestLengthTest, LongestRequestFitsLongerIsRefused) {
  const LengthCase& c = GetParam();
  Open();
  // 0x7D is the escape byte, so each request byte is stuffed into two and the frame is the longest
  // this length can give.
  std::vector<BYTE> request(static_cast<std::size_t>(c.length), 0x7D);
  device->Then({{5000, {0x7E, 0x02, 0x6A, 0xD3, 0x7E}}});
  BYTE reply[8];
  int replyLength = 0;
  EXPECT_EQ(link.DmTransact(request.data(), c.length, reply, sizeof reply, &replyLength, 1, 0),
            c.framed);
  ASSERT_EQ(device->writes.size(), c.framed ? 1u : 0u);
  if (c.framed) {
    // Every byte doubled plus two flags gives at least 2 * length + 2 bytes; the stuffed FCS adds
    // to that.
    EXPECT_GE(WrittenBytes(0).size(), static_cast<std::size_t>(2 * c.length + 2));
  }
}

// kBlockPacketSize is the longest request accepted; one byte more is refused and nothing is
// written.
INSTANTIATE_TEST_SUITE_P(Dm, RequestLengthTest,
                         ::testing::Values(LengthCase{"BlockWrite", kBlockPacketSize, true},
                                           LengthCase{"OneMore", kBlockPacketSize + 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
