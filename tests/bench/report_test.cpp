// `vkm310-bench report`: CSV fields quoted as a spreadsheet reads them back (and never taken
// for a formula), --since dates and what is refused, the attempts since a time, the statistics
// per port, and the SHA-256 the attempts carry.
#include "bench/report.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "bench/sha256.h"
#include "ops/nv_backup_record.h"

namespace {

// Fields with a comma, quote, newline or leading space are quoted with inner quotes doubled; a
// leading =, +, - or @ gets an apostrophe first, and the HYPERLINK row needs both.
TEST(ReportTest, CsvFieldsQuotedWhereNeeded) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {" lead", "\" lead\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM", "'@SUM"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(bench::CsvField(text), field) << text;
}

TEST(ReportTest, SinceTakesDatesAndRefusesTheRest) {
  std::tm tm{};
  // tm_mon counts from 0, so 11 is December, and tm_isdst -1 lets mktime decide daylight saving,
  // making midnight the local start of that day.
  tm.tm_year = 2026 - 1900, tm.tm_mon = 11, tm.tm_mday = 12, tm.tm_isdst = -1;
  const std::time_t midnight = std::mktime(&tm);
  std::time_t since = 0;
  ASSERT_TRUE(bench::ParseSince("2026-12-12", since));
  EXPECT_EQ(since, midnight);
  ASSERT_TRUE(bench::ParseSince("2026-12-12 10:15", since));
  EXPECT_EQ(since, midnight + 10 * 3600 + 15 * 60);
  ASSERT_TRUE(bench::ParseSince("2026-12-12 10:15:30", since));
  EXPECT_EQ(since, midnight + 10 * 3600 + 15 * 60 + 30);
  // Refused: an impossible month or day, trailing text, an hour of 25, a dangling colon, another
  // date layout, and a date before 1970.
  for (const char* bad : {"", "yesterday", "2026-13-01", "2026-02-30", "2026-12-12x",
                          "2026-12-12 25:00", "2026-12-12 10:15:", "12/12/2026", "1969-12-31"})
    EXPECT_FALSE(bench::ParseSince(bad, since)) << bad;
}

nvrecord::Attempt At(int port, std::time_t started, const std::string& outcome) {
  nvrecord::Attempt a;
  a.id = started;
  a.port = port;
  a.started = started;
  a.ended = started + 600;
  a.outcome = outcome;
  a.program = "vkm310-bench 1.0.0.1";
  // The comma and quote force quoting, so each serial shows in the CSV as "S,""<started>" with its
  // quotes doubled.
  a.serial = "S,\"" + std::to_string(started);  // a serial that needs quoting
  return a;
}

TEST(ReportTest, AttemptsSinceATimeAndFailuresCountedPerPort) {
  const std::vector<nvrecord::Attempt> attempts = {
      At(3, 1000, "done"),
      At(3, 2000, "failed at Download"),
      At(3, 3000, "failed at NV Restore"),
      At(5, 3000, "up to date"),
      At(5, 4000, "recovered"),
      At(7, 500, "failed at Download"),
  };
  std::ostringstream csv;
  bench::PrintReport(csv, attempts, 2000, bench::ReportForm::kCsv);
  const std::string text = csv.str();
  // With since 2000, the attempts at 2000, 3000, 3000 and 4000 stay and those at 500 and 1000
  // drop: four lines plus one more.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 4) << text;
  EXPECT_EQ(text.find("\"S,\"\"1000\""), std::string::npos) << "an attempt before --since";
  EXPECT_NE(text.find("\"S,\"\"2000\""), std::string::npos) << text;

  // One entry per port in ascending order, 3, 5, 7; port 3 has one done and two failed out of
  // three.
  const std::vector<bench::PortStats> stats = bench::StatsPerPort(attempts);
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats[0].port, 3);
  EXPECT_EQ(stats[0].attempts, 3);
  EXPECT_EQ(stats[0].failed, 2);
  EXPECT_EQ(stats[0].done, 1);
  EXPECT_EQ(stats[1].upToDate, 1);
  EXPECT_EQ(stats[1].done, 1);  // a recovery counts as done
  EXPECT_EQ(stats[2].failed, 1);

  std::ostringstream table;
  // since 0 keeps every attempt; port 3's row, with two of its three attempts failed, carries the
  // "<- check" mark.
  bench::PrintReport(table, attempts, 0, bench::ReportForm::kTable);
  EXPECT_NE(table.str().find("COM3         3      1          0      2        0  <- check"),
            std::string::npos)
      << table.str();
}

TEST(ReportTest, Sha256OfKnownTexts) {
  // The empty text is a lone padding block, the 56-byte text needs a second block to fit its
  // length, and a million 'a's runs through many 64-byte blocks.
  auto of = [](const std::string& text) {
    return bench::Sha256Hex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  };
  EXPECT_EQ(of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(of(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
