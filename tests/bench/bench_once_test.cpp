// The real vkm310-bench --once --yes with fake loaders on two ports of a COM folder, each a
// pseudo-terminal that answers the AT probe: each child runs in its own session with its own
// COM folder (the fake refuses otherwise), the summary names each lane's end, the exit status
// says whether every modem ended well, and the attempts are in the record store.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/pseudo_terminal.h"
#include "testsupport/child_process.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_backend::PseudoTerminal;

constexpr int kRunLimitMs = 60000;

// Modems that answer anything with "0" CR, as a modem in its AT state answers the probe.
class AnsweringLines {
 public:
  explicit AnsweringLines(int count) {
    for (int i = 0; i < count; ++i) m_lines.push_back(PseudoTerminal::Open());
    m_thread = std::thread([this] {
      while (!m_stop) {
        std::vector<pollfd> fds;
        for (const auto& line : m_lines) fds.push_back(pollfd{line->Master(), POLLIN, 0});
        if (poll(fds.data(), fds.size(), 20) <= 0) continue;
        for (const pollfd& fd : fds) {
          char buffer[256];
          if ((fd.revents & POLLIN) != 0 && read(fd.fd, buffer, sizeof buffer) > 0)
            (void)!write(fd.fd, "0\r", 2);
        }
      }
    });
  }
  ~AnsweringLines() {
    m_stop = true;
    m_thread.join();
  }
  std::string Path(int i) const { return m_lines[i]->SlavePath(); }

 private:
  std::vector<std::unique_ptr<PseudoTerminal>> m_lines;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

const std::string kDisclaimer =
    R"(emit {"schema":1,"event":"dialog","dialog":"disclaimer","caption":"Warn !!","keys":[]})";
std::string Found(int port, bool current) {
  return std::string(R"(emit {"schema":1,"event":"found","port":)") + std::to_string(port) +
         R"(,"device":null,"version":")" + (current ? "TQZ0.3.7" : "TQZ0.2.9") +
         R"(","serial":"SER)" + std::to_string(port) + R"(","carried":"TQZ0.3.7","current":)" +
         (current ? "true" : "false") + "}";
}
const std::string kUpdated =
    kDisclaimer + "\nkey a\n" + Found(1, false) +
    "\nkey d\n"
    R"(emit {"schema":1,"event":"progress","percent":50})"
    "\n"
    R"(emit {"schema":1,"event":"result","exit":0,"status":"Download OK!!!"})"
    "\nexit 0";
const std::string kCurrent = kDisclaimer + "\nkey a\n" + Found(2, true) +
                             "\nkey c\neof\n"
                             R"(emit {"schema":1,"event":"result","exit":1,"status":"Ready"})"
                             "\nexit 1";
const std::string kGarbageThenDeath = kDisclaimer + "\nkey a\nemit {\"schema\":1,\"event\"\nkill";

class BenchOnceTest : public ::testing::Test {
 public:
  BenchOnceTest() : lines(2) {
    char pattern[] = "/tmp/vkm310-bench-test-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root + "/com");
    fs::create_directories(root + "/state/vkm310-loader");
    fs::permissions(root + "/state/vkm310-loader", fs::perms::owner_all);
    fs::create_symlink(lines.Path(0), root + "/com/COM1");
    fs::create_symlink(lines.Path(1), root + "/com/COM2");
  }
  ~BenchOnceTest() override { fs::remove_all(root); }

  // Runs the bench with these scripts; its exit status and output.
  int Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& scripts,
          std::string& output) {
    std::map<std::string, std::string> env = scripts;
    env["VKM310_COMDIR"] = root + "/com";
    env["XDG_STATE_HOME"] = root + "/state";
    std::vector<std::string> argv = {VKM_BENCH_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess bench(argv, env);
    const int status = bench.Wait(kRunLimitMs);
    output = bench.Output();
    return status;
  }

  AnsweringLines lines;
  std::string root;
};

TEST_F(BenchOnceTest, TwoLanesEndWellThenOneFailsAndTheRecordsSayIt) {
  std::string out;
  const std::string loader = std::string("--loader=") + VKM_FAKE_LOADER;
  ASSERT_EQ(Run({"--once", "--yes", loader},
                {{"VKM310_FAKE_SCRIPT_1", kUpdated}, {"VKM310_FAKE_SCRIPT_2", kCurrent}}, out),
            0)
      << out;
  EXPECT_NE(out.find("Summary: running 0, done 1, failed 0, up to date 1"), std::string::npos)
      << out;

  ASSERT_EQ(
      Run({"--once", "--yes", loader},
          {{"VKM310_FAKE_SCRIPT_1", kUpdated}, {"VKM310_FAKE_SCRIPT_2", kGarbageThenDeath}}, out),
      1)
      << out;
  EXPECT_NE(out.find("failed: garbled output from the loader"), std::string::npos) << out;
  EXPECT_EQ(out.find("fake:"), std::string::npos) << "a child's promise broken:\n" << out;

  ASSERT_EQ(Run({"report", "--csv"}, {}, out), 0) << out;
  // A header and one line per attempt: two runs of two lanes.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
  EXPECT_NE(out.find(",1,"), std::string::npos);
  EXPECT_NE(out.find("SER2"), std::string::npos);
}

}  // namespace
