// The virtual modem's answers, byte for byte, to what the loader sends in each state.
#include <gtest/gtest.h>

#include <functional>

#include "wire.h"

namespace {

using simtest::Bytes;
using simtest::Cat;
using simtest::DlFrame;
using simtest::DmReply;
using simtest::DmRequest;
using simtest::Hex;
using simtest::Start;
using simtest::Text;

// Requests in the AT state and in the boot downloader are sent at kAt, DM requests at kDm; each
// case below names the baud that Exchange puts its request on the line at.
constexpr std::uint32_t kAt = sim::Modem::kAtBaud;
constexpr std::uint32_t kDm = sim::Modem::kDmBaud;

// The NV read reply for the modem's original content of `item`.
Bytes NvReadReply(std::uint16_t item, std::uint8_t index = 0) {
  // The expected read reply is the read request itself, with the item's original data laid over it
  // from byte 3 on.
  Bytes packet = simtest::NvRequest(0x26, item, index);
  // Built from the default seed, the same content a Wire made without settings holds, so the
  // expected bytes match the modem under test.
  const sim::NvStore store = sim::NvStore::Original();
  const sim::NvStore::Data* data = store.Find(sim::NvKey{item, index});
  // An item absent from the store leaves the request unchanged here; the unknown-item case builds
  // its expected reply with WithStatus instead of calling this.
  if (data != nullptr) std::copy(data->begin(), data->end(), packet.begin() + 3);
  // DmReply gives the whole framed packet, so the comparison covers the framing and FCS too, not
  // just the payload.
  return DmReply(packet);
}

// Byte 131 is where an NV packet carries its status: a known item keeps it zero, NvReadUnknownItem
// expects 5 there.
Bytes WithStatus(Bytes packet, std::uint8_t status) {
  packet[131] = status;
  return packet;
}

// One request and its full answer; the start state decides which protocol the bytes are read in.
struct ReplyCase {
  const char* name;
  Start start;
  Bytes request;  // as it crosses the line
  std::uint32_t baud;
  // Built only when the test runs, not when the case list is made, so NvStore::Original and the
  // other helpers are called inside the test body.
  std::function<Bytes()> reply;  // everything the modem sends back
};

// Lets gtest show the case name instead of dumping the struct's bytes when a case fails.
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name;
}

class ModemReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// Each case gets a fresh Wire with default settings, so no state carries over between cases.
TEST_P(ModemReplyTest, AnswersAsTheLoaderExpects) {
  const ReplyCase& c = GetParam();
  simtest::Wire wire;
  wire.Reach(c.start);
  // Everything the modem sends back must equal the expected bytes; an empty expectation means the
  // modem must stay silent.
  EXPECT_EQ(wire.Exchange(c.request, c.baud), c.reply());
}

// SPC request: command 0x41 then six ASCII digits; the default modem accepts "000000" and replies
// 41 01, while a wrong code gets 41 00.
const Bytes kSpc = Cat(Hex("41"), Text("000000"));
// NV read (0x26) of item 0x006B, instance 0; before unlock the modem answers 0x42 followed by the
// request, after unlock with the item's data.
const Bytes kNvRead6B = simtest::NvRequest(0x26, 0x006B);

// Raw Hex requests show whole frames with their trailing 0x7E flags: an extra flag before or after
// a frame is skipped, a frame whose FCS byte differs by one is dropped unanswered, and the
// downloader cases run at kAt.
INSTANTIATE_TEST_SUITE_P(
    Sim, ModemReplyTest,
    ::testing::Values(
        // AT state.
        ReplyCase{"VerboseProbeEchoesThenNumericOk", Start::kAtVerbose, Text("ATE0V0\r\n"), kAt,
                  [] { return Text("ATE0V0\r0\r"); }},
        ReplyCase{"VerboseOk", Start::kAtVerbose, Text("AT\r"), kAt,
                  [] { return Text("AT\r\r\nOK\r\n"); }},
        ReplyCase{"VerboseError", Start::kAtVerbose, Text("AT+FOO\r"), kAt,
                  [] { return Text("AT+FOO\r\r\nERROR\r\n"); }},
        ReplyCase{"VerboseRevision", Start::kAtVerbose, Text("AT+GMR\r"), kAt,
                  [] { return Text("AT+GMR\r\r\nREV: TQZ0.2.9\r\n\r\nOK\r\n"); }},
        ReplyCase{"NumericOk", Start::kAtNumeric, Text("AT\r"), kAt, [] { return Text("0\r"); }},
        ReplyCase{"NumericError", Start::kAtNumeric, Text("ATX7\r"), kAt,
                  [] { return Text("4\r"); }},
        ReplyCase{"NumericRevision", Start::kAtNumeric, Text("AT+GMR\r"), kAt,
                  [] { return Text("REV: TQZ0.2.9\r\n0\r"); }},
        ReplyCase{"VendorOffline", Start::kAtNumeric, Text("AT$KXMODE=OFFLINE\r"), kAt,
                  [] { return Text("0\r"); }},
        ReplyCase{"PreUpdateScript", Start::kAtNumeric, Text("AT*SKT*SETPN=0\r"), kAt,
                  [] { return Text("0\r"); }},
        ReplyCase{"PostUpdateScript", Start::kAtNumeric, Text("AT$CUSTID=RIVURIZ\r"), kAt,
                  [] { return Text("0\r"); }},
        ReplyCase{"SwitchToDm", Start::kAtNumeric, Text("AT$QCDMG\r\n"), kAt,
                  [] { return Text("0\r"); }},
        ReplyCase{"NoiseBeforeThePrefix", Start::kAtNumeric, Text("\x29\x01~~AT\r"), kAt,
                  [] { return Text("0\r"); }},
        ReplyCase{"LineWithoutPrefixIgnored", Start::kAtNumeric, Text("hello\r"), kAt,
                  [] { return Bytes{}; }},
        // DM.
        ReplyCase{"GoOffline", Start::kDm, Hex("29 01 00 31 40 7E 7E"), kDm,
                  [] { return Hex("29 01 00 31 40 7E"); }},
        ReplyCase{"GoOfflineWithLeadingFlags", Start::kDm, Hex("7E 7E 29 01 00 31 40 7E"), kDm,
                  [] { return Hex("29 01 00 31 40 7E"); }},
        ReplyCase{"BadFcsDropped", Start::kDm, Hex("29 01 00 31 41 7E 7E"), kDm,
                  [] { return Bytes{}; }},
        ReplyCase{"ResetEchoed", Start::kDmOffline, Hex("29 02 00 59 6A 7E 7E"), kDm,
                  [] { return Hex("29 02 00 59 6A 7E"); }},
        ReplyCase{"SpcRightCode", Start::kDmOffline, DmRequest(kSpc), kDm,
                  [] { return DmReply(Hex("41 01")); }},
        ReplyCase{"SpcWrongCode", Start::kDmOffline, DmRequest(Cat(Hex("41"), Text("123456"))), kDm,
                  [] { return DmReply(Hex("41 00")); }},
        ReplyCase{"NvReadBeforeUnlock", Start::kDmOffline, DmRequest(kNvRead6B), kDm,
                  [] { return DmReply(Cat(Hex("42"), kNvRead6B)); }},
        ReplyCase{"NvRead", Start::kDmUnlocked, DmRequest(kNvRead6B), kDm,
                  [] { return NvReadReply(0x006B); }},
        ReplyCase{"NvReadInstance", Start::kDmUnlocked,
                  DmRequest(simtest::NvRequest(0x26, 0x00B2, 3)), kDm,
                  [] { return NvReadReply(0x00B2, 3); }},
        ReplyCase{"NvReadHighItemNumber", Start::kDmUnlocked,
                  DmRequest(simtest::NvRequest(0x26, 0x01CB)), kDm,
                  [] { return NvReadReply(0x01CB); }},
        ReplyCase{"NvReadUnknownItem", Start::kDmUnlocked,
                  DmRequest(simtest::NvRequest(0x26, 0x0001)), kDm,
                  [] { return DmReply(WithStatus(simtest::NvRequest(0x26, 0x0001), 5)); }},
        ReplyCase{"NvWrite", Start::kDmUnlocked, DmRequest(simtest::NvRequest(0x27, 0x006B)), kDm,
                  [] { return DmReply(simtest::NvRequest(0x27, 0x006B)); }},
        ReplyCase{"UnknownCommand", Start::kDmOffline, DmRequest(Hex("4B 01 02")), kDm,
                  [] { return DmReply(Hex("13 4B 01 02")); }},
        ReplyCase{"DownloadSwitchOffline", Start::kDmOffline, Hex("3A A1 6E 7E 7E"), kDm,
                  [] { return DmReply(Hex("3A")); }},
        ReplyCase{"DownloadSwitchOnline", Start::kDm, Hex("3A A1 6E 7E 7E"), kDm,
                  [] { return DmReply(Hex("13 3A")); }},
        // Boot downloader.
        ReplyCase{"BlockWrite", Start::kDownloader, DlFrame(simtest::BlockWrite(0x200)), kAt,
                  [] { return DlFrame(Hex("11 00")); }},
        ReplyCase{"BlockWriteMisaligned", Start::kDownloader, DlFrame(simtest::BlockWrite(0x201)),
                  kAt, [] { return DlFrame(Hex("11 01")); }},
        ReplyCase{"BlockWriteOutsideFlash", Start::kDownloader,
                  DlFrame(simtest::BlockWrite(0x400000)), kAt,
                  [] { return DlFrame(Hex("11 01")); }},
        ReplyCase{"Closing", Start::kDownloader, Hex("7E 0A 22 5F 7E"), kAt,
                  [] { return DlFrame(Hex("02")); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
