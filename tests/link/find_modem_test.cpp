/*
 * Tests CModemLink::FindModem, which opens COM1: to COM9: in turn, writes the probe ATE0V0\r\n and
 * keeps the first port whose answer counts as a modem's. Each test attaches scripted devices to
 * chosen ports through Put, runs FindModem, and checks the list of opens, the progress positions,
 * the writes each device received, g_hComm and the simulated clock. A missing port fails its open
 * at once, while a silent one costs 3000 ms. With m_nProbePort set, only that port is opened and
 * progress goes straight to 100.
 */
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "link_fixture.h"

namespace {

using platform::test::Bytes;
using platform::test::DeviceLine;
using platform::test::ScriptedDevice;

class FindModemTest : public LinkTest {
 protected:
  // The fixture attaches a device to COM1. Detaching it leaves only the ports a test sets up with
  // Put, so COM1 counts as missing unless a test puts a device there.
  FindModemTest() { backend().Detach(1); }

  // A device that answers every write with `answer` split into the given reads.
  std::shared_ptr<ScriptedDevice> Put(int port, std::vector<std::string> reads) {
    auto d = std::make_shared<ScriptedDevice>();
    // Every write, whatever its bytes, schedules the reads 20 ms apart at 115200 baud: with two
    // reads, they arrive 20 ms and 40 ms after the write.
    d->otherwise = [reads](DeviceLine& line, const std::vector<BYTE>&) {
      for (std::size_t i = 0; i < reads.size(); ++i)
        line.Send(line.NowUs() + (i + 1) * 20000, Bytes(reads[i]), 115200);
    };
    backend().Attach(port, d);
    return d;
  }
  // These are the progress positions after each of the first `ports` ports, computed as i * 100 /
  // 9 and truncated: 11, 22, 33, 44 and 55 for five ports, and 100 at the ninth.
  std::vector<int> Expected(int ports) {
    std::vector<int> p;
    for (int i = 1; i <= ports; ++i) p.push_back(i * 100 / 9);
    return p;
  }
};

TEST_F(FindModemTest, ModemOnCom1) {
  auto modem = Put(1, {"0\r"});
  EXPECT_TRUE(link.FindModem());
  EXPECT_EQ(progress.positions, (std::vector<int>{11}));
  ASSERT_EQ(modem->writes.size(), 1u);
  EXPECT_EQ(std::string(modem->writes[0].bytes.begin(), modem->writes[0].bytes.end()),
            "ATE0V0\r\n");
  EXPECT_NE(g_hComm, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(backend().Line(1)->HostAt(115200));
}

TEST_F(FindModemTest, ModemOnCom5AfterSilentAndMissingPorts) {
  auto silent2 = Put(2, {});
  auto silent4 = Put(4, {});
  auto modem = Put(5, {"0\r"});
  EXPECT_TRUE(link.FindModem());
  EXPECT_EQ(progress.positions, Expected(5));
  EXPECT_EQ(backend().opens,
            (std::vector<std::wstring>{L"COM1:", L"COM2:", L"COM3:", L"COM4:", L"COM5:"}));
  // The silent port received its probe once, and no second probe was sent.
  EXPECT_EQ(silent2->writes.size(), 1u);
  EXPECT_EQ(backend().openPorts, 1);  // only COM5 stays open
  EXPECT_TRUE(backend().Line(5)->HostOpen());
  EXPECT_EQ(link.m_nPortNumber, 5);
  EXPECT_GE(NowMs(), 6000u);  // two silent ports of 3000 ms each
  EXPECT_LT(NowMs(), 6100u);
}

TEST_F(FindModemTest, NoPortAtAll) {
  EXPECT_FALSE(link.FindModem());
  EXPECT_EQ(progress.positions, Expected(9));
  EXPECT_EQ(backend().opens.size(), 9u);
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
  EXPECT_LT(NowMs(), 10u);  // nine failed opens in quick succession
}

TEST_F(FindModemTest, SingleByteAnswersAreNotAModem) {
  // Each answer arrives as one-byte reads, and none of them is taken as an answer, so COM3 is
  // closed again and the search ends with no port.
  Put(3, {"0", "\r", "0", "\r"});
  EXPECT_FALSE(link.FindModem());
  EXPECT_EQ(backend().openPorts, 0);
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
}

TEST_F(FindModemTest, AnyTwoBytesCountAsAModem) {
  Put(7, {"??"});
  EXPECT_TRUE(link.FindModem());
  EXPECT_TRUE(backend().Line(7)->HostOpen());
}

TEST_F(FindModemTest, PortWhoseProbeCannotBeWrittenIsSkipped) {
  Put(1, {"0\r"});
  Put(2, {"0\r"});
  // Only the next write fails, so COM1's probe is lost and COM1 is closed, while COM2's probe goes
  // through.
  backend().FailNext(platform::test::Fault::Write);
  EXPECT_TRUE(link.FindModem());
  EXPECT_FALSE(backend().Line(1)->HostOpen());
  EXPECT_TRUE(backend().Line(2)->HostOpen());
}

// One loader per modem on a bench: with a port named, no other port is opened or written to,
// even one where a modem would answer.
struct NamedPort {
  int named;
  bool found;
};

class FindNamedPortTest : public FindModemTest, public ::testing::WithParamInterface<NamedPort> {};

TEST_P(FindNamedPortTest, IsTheOnlyPortProbed) {
  const NamedPort c = GetParam();
  // COM1 and COM4 would answer and COM2 is silent, but only the named port decides the result:
  // COM4 is found, COM2 stays silent, and COM6 is missing.
  auto other = Put(1, {"0\r"});
  Put(2, {});
  Put(4, {"0\r"});
  link.m_nProbePort = c.named;
  EXPECT_EQ(link.FindModem(), c.found ? TRUE : FALSE);
  wchar_t name[12];
  std::swprintf(name, 12, L"COM%d:", c.named);
  EXPECT_EQ(backend().opens, std::vector<std::wstring>{name});
  EXPECT_TRUE(other->writes.empty());
  EXPECT_EQ(progress.positions, std::vector<int>{100});
  EXPECT_EQ(backend().openPorts, c.found ? 1 : 0);
  EXPECT_EQ(link.m_nPortNumber, c.found ? c.named : 0);
}

INSTANTIATE_TEST_SUITE_P(Link, FindNamedPortTest,
                         ::testing::Values(NamedPort{4, true}, NamedPort{2, false},
                                           NamedPort{6, false}),
                         [](const auto& info) { return "COM" + std::to_string(info.param.named); });

}  // namespace
