// vkm310-modem-sim on a real pseudo-terminal: one short session from the probe to the modem's
// return after a download, then the summary on SIGTERM; a download cut short by the loader's
// end and by the modem dropping off the line, and the power cut that follows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "testsupport/virtual_modem_process.h"
#include "wire.h"

namespace {

using simtest::Bytes;
using simtest::Cat;
using simtest::Hex;
using simtest::Text;

// Reads from `fd` until `want` bytes have come or `timeoutMs` has passed.
Bytes ReadFor(int fd, std::size_t want, int timeoutMs) {
  Bytes got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < want) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    std::uint8_t buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.insert(got.end(), buffer, buffer + n);
  }
  return got;
}

class PtySessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/vkm-sim-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    // The flash as the session leaves it: two blocks written, everything else erased.
    m_image = m_dir + "/image.bin";
    m_json = m_dir + "/log.json";
    {
      std::ofstream image(m_image, std::ios::binary);
      const std::string blocks(1024, '\x5A');
      image.write(blocks.data(), static_cast<std::streamsize>(blocks.size()));
    }
  }

  // Starts the program on COM5 with a boot time of 300 ms, the image above to compare the flash
  // with, a JSON log, and the flags of `options`.
  void Launch(VirtualModemOptions options = {}) {
    options.comdir = m_dir;
    options.port = 5;
    options.bootMs = 300;
    options.expectImage = m_image;
    options.extraArgs = {"--log-json", m_json};
    m_sim = std::make_unique<VirtualModemProcess>(std::move(options));
    ASSERT_TRUE(m_sim->WaitUntilReady(3000)) << Log();
  }

  // The program's log so far.
  std::string Log() const { return m_sim->Output(); }
  // Waits until `text` has appeared in the program's log after its first `from` characters
  // (true) or `timeoutMs` has passed.
  bool LogShows(const std::string& text, int timeoutMs, std::size_t from = 0) {
    return m_sim->WaitFor(text, timeoutMs, from);
  }

  void TearDown() override {
    ClosePort();
    m_sim.reset();
    unlink((m_dir + "/COM5").c_str());
    unlink(m_image.c_str());
    unlink(m_json.c_str());
    rmdir(m_dir.c_str());
  }

  void ClosePort() {
    if (m_port >= 0) close(m_port);
    m_port = -1;
  }
  void OpenPort() {
    m_port = open((m_dir + "/COM5").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(m_port, 0);
    ioctl(m_port, TIOCEXCL);
    termios tio{};
    ASSERT_EQ(tcgetattr(m_port, &tio), 0);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(m_port, TCSANOW, &tio);
    SetSpeed(115200);
  }
  void SetSpeed(unsigned baud) {
    termios tio{};
    tcgetattr(m_port, &tio);
    const speed_t speed = baud == 38400 ? B38400 : B115200;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tcsetattr(m_port, TCSANOW, &tio);
  }

  // Sends `request` and returns what comes back within `timeoutMs` (stopping early once
  // `want` bytes have come).
  Bytes Exchange(const Bytes& request, std::size_t want, int timeoutMs = 400) {
    tcflush(m_port, TCIOFLUSH);
    EXPECT_EQ(write(m_port, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    return ReadFor(m_port, want, timeoutMs);
  }
  // From the probe to the boot downloader, as the loader gets there.
  void ReachDownloader() {
    EXPECT_EQ(Exchange(Text("ATE0V0\r\n"), 9), Text("ATE0V0\r0\r"));
    EXPECT_EQ(Exchange(Text("AT$QCDMG\r\n"), 2), Text("0\r"));
    SetSpeed(38400);
    EXPECT_EQ(Exchange(simtest::DmRequest(Hex("29 01 00")), 6), Hex("29 01 00 31 40 7E"));
    EXPECT_FALSE(Exchange(Hex("3A A1 6E 7E 7E"), 4).empty());
    SetSpeed(115200);
  }

  // Ends the program; its exit status (its log then holds the summary).
  int StopSim() {
    m_sim->Stop();
    return m_sim->ExitStatus();
  }

  std::string m_dir;
  std::string m_image;
  std::string m_json;
  std::unique_ptr<VirtualModemProcess> m_sim;
  int m_port = -1;
};

struct SessionStep {
  const char* what;
  Bytes request;
  Bytes reply;            // empty: the modem must stay silent
  unsigned speedAfter;    // the port's speed for the next step
  int pauseMsBefore = 0;  // e.g. the boot time
};

TEST_F(PtySessionTest, ProbeToDownloadAndBack) {
  Launch();
  OpenPort();
  Bytes nvRead = simtest::NvRequest(0x26, 0x006B);
  Bytes nvReply = nvRead;
  const sim::NvStore original = sim::NvStore::Original();
  const auto& data = *original.Find(sim::NvKey{0x006B, 0});
  std::copy(data.begin(), data.end(), nvReply.begin() + 3);
  const std::vector<SessionStep> steps = {
      {"probe", Text("ATE0V0\r\n"), Text("ATE0V0\r0\r"), 115200},
      {"revision", Text("AT+GMR\r"), Text("REV: TQZ0.2.9\r\n0\r"), 115200},
      {"switch to DM", Text("AT$QCDMG\r\n"), Text("0\r"), 115200},
      {"DM request at the AT speed", Hex("29 01 00 31 40 7E 7E"), {}, 38400},
      {"offline", Hex("29 01 00 31 40 7E 7E"), Hex("29 01 00 31 40 7E"), 38400},
      {"SPC", simtest::DmRequest(Cat(Hex("41"), Text("000000"))), simtest::DmReply(Hex("41 01")),
       38400},
      {"NV read", simtest::DmRequest(nvRead), simtest::DmReply(nvReply), 38400},
      {"download switch", Hex("3A A1 6E 7E 7E"), simtest::DmReply(Hex("3A")), 115200},
      {"block 0", simtest::DlFrame(simtest::BlockWrite(0x000)), simtest::DlFrame(Hex("11 00")),
       115200},
      {"block 1", simtest::DlFrame(simtest::BlockWrite(0x200)), simtest::DlFrame(Hex("11 00")),
       115200},
      {"closing", Hex("7E 0A 22 5F 7E"), simtest::DlFrame(Hex("02")), 115200},
      {"during the boot", Text("AT\r"), {}, 115200},
      {"after the boot", Text("AT\r"), Text("AT\r\r\nOK\r\n"), 115200, 300},
  };
  for (const SessionStep& s : steps) {
    if (s.pauseMsBefore > 0) usleep(static_cast<useconds_t>(s.pauseMsBefore) * 1000);
    tcflush(m_port, TCIOFLUSH);
    ASSERT_EQ(write(m_port, s.request.data(), s.request.size()),
              static_cast<ssize_t>(s.request.size()));
    Bytes got = ReadFor(m_port, s.reply.empty() ? 1 : s.reply.size(), s.reply.empty() ? 150 : 1000);
    got = Cat(got, ReadFor(m_port, 1, 20));  // nothing more may follow
    EXPECT_EQ(got.size(), s.reply.size()) << s.what;
    EXPECT_EQ(got, s.reply) << s.what;
    SetSpeed(s.speedAfter);
  }
  close(m_port);
  m_port = -1;
  // The port can be opened again after the loader closed it.
  OpenPort();
  EXPECT_EQ(write(m_port, "AT\r", 3), 3);
  EXPECT_EQ(ReadFor(m_port, 10, 400), Text("AT\r\r\nOK\r\n"));

  EXPECT_EQ(StopSim(), 0);
  EXPECT_NE(Log().find("AT>  AT+GMR"), std::string::npos);
  EXPECT_NE(Log().find("DM>  29 01 00"), std::string::npos);
  EXPECT_NE(Log().find("reset (download closed)"), std::string::npos);
  EXPECT_NE(Log().find("blocks written: 2\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("NV items differing from the original: 51"), std::string::npos);
  EXPECT_NE(Log().find("flash equals " + m_image + ": yes"), std::string::npos);
  std::ifstream json(m_json);
  const std::string lines((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find(R"("event":"dm_request","text":"","length":3,"hex":"290100")"),
            std::string::npos);
  struct stat st {};
  EXPECT_NE(lstat((m_dir + "/COM5").c_str(), &st), 0) << "the link is left behind";
}

const Bytes kBlockWritten = simtest::DlFrame(Hex("11 00"));

// The loader ends in the middle of the download: its port closes with a reply still on its
// way, which the next program to open the port must not find. The modem stays in its boot
// downloader, and after a power cut starts in it again, the flash holding no firmware.
TEST_F(PtySessionTest, LoaderEndingMidDownloadLeavesTheModemInItsDownloader) {
  Launch();
  OpenPort();
  ReachDownloader();
  EXPECT_EQ(Exchange(simtest::DlFrame(simtest::BlockWrite(0x000)), 6), kBlockWritten);
  const Bytes block1 = simtest::DlFrame(simtest::BlockWrite(0x200));
  ASSERT_EQ(write(m_port, block1.data(), block1.size()), static_cast<ssize_t>(block1.size()));
  ClosePort();
  ASSERT_TRUE(LogShows("port closed: download cut short", 2000)) << Log();

  OpenPort();
  EXPECT_EQ(ReadFor(m_port, 1, 300), Bytes{}) << "a reply to the program before";
  EXPECT_EQ(Exchange(Text("ATE0V0\r\n"), 1, 300), Bytes{});
  EXPECT_EQ(Exchange(simtest::DlFrame(simtest::BlockWrite(0x400)), 6), kBlockWritten);
  // Again, the reply this time waiting unread when the port closes.
  const Bytes block3 = simtest::DlFrame(simtest::BlockWrite(0x600));
  ASSERT_EQ(write(m_port, block3.data(), block3.size()), static_cast<ssize_t>(block3.size()));
  usleep(200'000);
  const std::size_t logged = Log().size();
  ClosePort();
  ASSERT_TRUE(LogShows("port closed: download cut short", 2000, logged)) << Log();
  OpenPort();
  EXPECT_EQ(ReadFor(m_port, 1, 300), Bytes{}) << "a reply to the program before";

  m_sim->Signal(SIGUSR1);
  ASSERT_TRUE(LogShows("reset (power cycle)", 2000)) << Log();
  ASSERT_TRUE(LogShows("booted, no firmware in the flash", 2000)) << Log();
  EXPECT_EQ(Exchange(Text("ATE0V0\r\n"), 1, 300), Bytes{});
  EXPECT_EQ(Exchange(simtest::DlFrame(simtest::BlockWrite(0x000)), 6), kBlockWritten);

  EXPECT_EQ(StopSim(), 0);
  EXPECT_NE(Log().find("  state: downloader, resets: 1\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("  firmware in the flash: none\n"), std::string::npos);
  EXPECT_NE(Log().find("  NV items differing from the original: none\n"), std::string::npos);
}

// A modem started without firmware drops off the line in the middle of the download; its power
// cut and back, it is on the same link again, in its boot downloader, its NV items its own.
TEST_F(PtySessionTest, ModemGoneMidDownloadComesBackInItsDownloader) {
  Launch({.nvSeed = 6, .startInDownloader = true, .vanish = "block:1"});
  ASSERT_TRUE(LogShows("no firmware in the flash", 1000)) << Log();
  OpenPort();
  EXPECT_EQ(Exchange(Text("ATE0V0\r\n"), 1, 300), Bytes{});
  EXPECT_EQ(Exchange(simtest::DlFrame(simtest::BlockWrite(0x000)), 6), kBlockWritten);
  EXPECT_EQ(Exchange(simtest::DlFrame(simtest::BlockWrite(0x200)), 1, 300), Bytes{});
  ASSERT_TRUE(LogShows("removed", 2000)) << Log();
  ClosePort();

  m_sim->Signal(SIGUSR1);
  ASSERT_TRUE(LogShows("booted, no firmware in the flash", 2000)) << Log();
  OpenPort();
  EXPECT_EQ(Exchange(Text("ATE0V0\r\n"), 1, 300), Bytes{});
  EXPECT_EQ(Exchange(simtest::DlFrame(simtest::BlockWrite(0x000)), 6), kBlockWritten);

  EXPECT_EQ(StopSim(), 0);
  EXPECT_NE(Log().find("  state: downloader, resets: 1\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("  NV seed: 6\n"), std::string::npos);
  EXPECT_NE(Log().find("  NV items differing from the original: none\n"), std::string::npos);
}

}  // namespace
