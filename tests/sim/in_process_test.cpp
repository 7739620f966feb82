// The virtual modem behind "COM1:" of the test backend, driven through the loader's own port,
// AT and DM code on virtual time.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/dm_commands.h"
#include "link/modem_link.h"
#include "platform/services.h"
#include "platform/test/test_backend.h"
#include "sim/in_process_modem.h"

namespace {

class InProcessTest : public ::testing::Test {
 protected:
  void Attach(sim::Settings settings = {}) {
    modem = std::make_shared<sim::InProcessModem>(std::move(settings), &backend());
    backend().Attach(1, modem);
  }
  platform::test::TestBackend& backend() { return scoped.backend; }
  sim::Modem& model() { return modem->Model(); }

  // One DM request from its hex command text, with the loader's retry.
  bool Transact(const char* text, BYTE* reply, int* replyLength, int checkEcho) {
    BYTE request[140];
    BYTE length = 0;
    CModemLink::HexToPacket(text, request, sizeof request, &length);
    return link.DmTransact(request, length, reply, 200, replyLength, 0, checkEcho) ||
           link.DmTransact(request, length, reply, 200, replyLength, 0, checkEcho);
  }
  // From discovery to DM, offline, as the update does it.
  void ReachDmOffline() {
    ASSERT_TRUE(link.FindModem());
    link.InitModem(nullptr, 0);
    ASSERT_TRUE(link.SetLinkMode(0));
    ASSERT_TRUE(link.GoOffline());
  }

  platform::test::ScopedTestBackend scoped;
  std::shared_ptr<sim::InProcessModem> modem;
  CModemLink link;
};

TEST_F(InProcessTest, FoundOnItsPortAndReportsItsVersion) {
  Attach();
  ASSERT_TRUE(link.FindModem());
  char version[24];
  link.InitModem(version, sizeof version);
  EXPECT_STREQ(version, "From: TQZ0.2.9");
  EXPECT_EQ(model().AtCommands(),
            (std::vector<std::string>{"ATE0V0", "ATE0V0", "AT$KXMODE=OFFLINE", "AT+GMR"}));
}

// --- Line speed -------------------------------------------------------------------------------

TEST_F(InProcessTest, CommandSentAtAnotherSpeedIsNotHeard) {
  Attach();
  ASSERT_TRUE(link.OpenPort(L"COM1:"));
  ASSERT_TRUE(link.SetPortSpeed(38400));
  EXPECT_FALSE(link.SendAtCommand("AT\r", nullptr, 0, '0'));
  EXPECT_TRUE(model().AtCommands().empty());
  EXPECT_EQ(model().DroppedBytes(), 3u);
}

TEST_F(InProcessTest, ReplyIsLostWhenThePortChangesSpeedBeforeItArrives) {
  Attach();
  ASSERT_TRUE(link.OpenPort(L"COM1:"));
  ASSERT_TRUE(link.SendText("ATE0V0\r"));
  ASSERT_TRUE(link.SetPortSpeed(38400));
  BYTE answer[100];
  int length = 0;
  EXPECT_FALSE(link.ReadResponse(answer, sizeof answer, &length, 3000, kReadAnyData));
  EXPECT_EQ(model().AtCommands(), std::vector<std::string>{"ATE0V0"});
}

TEST_F(InProcessTest, DmAnswersOnlyAtItsOwnSpeed) {
  Attach();
  ASSERT_TRUE(link.FindModem());
  link.InitModem(nullptr, 0);
  ASSERT_TRUE(link.SendAtCommand("AT$QCDMG\r\n", nullptr, 0, '0'));
  EXPECT_FALSE(link.GoOffline());  // the port is still at 115200
  EXPECT_FALSE(model().Offline());
  ASSERT_TRUE(link.SetPortSpeed(38400));
  EXPECT_TRUE(link.GoOffline());
  EXPECT_TRUE(model().Offline());
}

// --- Faults seen through the loader's code ---------------------------------------------------

TEST_F(InProcessTest, DrippingModemIsNotTakenForTheModem) {
  sim::Settings settings;
  settings.faults.dripGapUs = 30'000;
  Attach(settings);
  EXPECT_FALSE(link.FindModem());
}

TEST_F(InProcessTest, VanishedModemMakesThePortFail) {
  sim::Settings settings;
  settings.faults.vanish = sim::VanishPoint::kDm;
  Attach(settings);
  ASSERT_TRUE(link.FindModem());
  ASSERT_TRUE(link.SetLinkMode(0));
  EXPECT_FALSE(link.GoOffline());
  BYTE buffer[8];
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(g_hComm, buffer, sizeof buffer, &got, nullptr));
}

// A modem gone in the middle of the download, its power cut and back: the port works again and
// the modem is in its boot downloader, as the flash holds no firmware.
TEST_F(InProcessTest, ModemGoneMidDownloadComesBackInItsDownloaderAfterAPowerCut) {
  sim::Settings settings;
  settings.faults.vanish = sim::VanishPoint::kAfterBlock;
  settings.faults.vanishAfterBlocks = 1;
  Attach(settings);
  ReachDmOffline();
  BYTE reply[200];
  int length = 0;
  ASSERT_TRUE(Transact(kDmDloadCmd, reply, &length, 0));
  ASSERT_TRUE(link.SetPortSpeed(115200));
  BYTE block[518];
  std::memset(block, 0x5A, sizeof block);
  std::memcpy(block, "\x11\x00\x00\x00\x00\x00", 6);
  auto written = [&] {
    return link.DmTransact(block, sizeof block, reply, sizeof reply, &length, 1, 0) &&
           reply[0] == 0x11 && reply[1] == 0x00;
  };
  EXPECT_TRUE(written());
  block[4] = 0x02;
  EXPECT_FALSE(written());
  ASSERT_EQ(model().State(), sim::ModemState::kGone);

  modem->PowerCycle(backend().Clock().NowUs());
  Sleep(settings.bootUs / 1000 + 100);
  EXPECT_TRUE(written());
  EXPECT_EQ(model().State(), sim::ModemState::kDownloader);
  link.ClosePort();
  EXPECT_FALSE(link.FindModem());  // no AT answer from the downloader
}

TEST_F(InProcessTest, WrongSpcReplyFailsTheUnlock) {
  sim::Settings settings;
  settings.faults.wrongSpcReply = true;
  Attach(settings);
  ReachDmOffline();
  BYTE reply[200];
  int length = 0;
  ASSERT_TRUE(Transact(kDmSpcCmd, reply, &length, 0));
  EXPECT_EQ(reply[1], 0x00);
}

}  // namespace
