// One event as one line of JSON, whatever its texts hold (the modem's are untrusted), and the
// recovery's report: its lines as status events in order with its other events.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "platform/framework/json/event_line.h"
#include "app/recover/json_report.h"

namespace {

using framework::Announcement;

// The line holds printable ASCII alone: no line end, no control character, nothing beyond.
bool PrintableAscii(const std::string& line) {
  for (const char c : line)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

struct TextCase {
  const char* name;
  std::string text;
  std::string read;  // the text a JSON reader gets back
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class JsonLineTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonLineTextTest, IsOneLineOfValidJsonThatGivesTheTextBack) {
  const std::string line = framework::json::Line({"status", {{"text", GetParam().text}}});
  ASSERT_FALSE(line.empty());
  EXPECT_TRUE(PrintableAscii(line)) << line;
  const nlohmann::json read = nlohmann::json::parse(line, nullptr, false);
  ASSERT_TRUE(read.is_object()) << line;
  EXPECT_EQ(read["text"], GetParam().read) << line;
  // The schema and the event come first.
  EXPECT_EQ(line.rfind(R"({"schema":1,"event":"status",)", 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(
    App, JsonLineTextTest,
    ::testing::Values(TextCase{"Plain", "Ready to DOWNLOAD ...", "Ready to DOWNLOAD ..."},
                      TextCase{"QuoteAndBackslash", R"(a "b" \c)", R"(a "b" \c)"},
                      TextCase{"LineEndsAndControls", "a\nb\r\x01\x1b[2J\x7f",
                               "a\nb\r\x01\x1b[2J\x7f"},
                      TextCase{"ZeroByte", std::string("TQZ\0.2", 6), std::string("TQZ\0.2", 6)},
                      TextCase{"Utf8", "Gr\xc3\xbc\xc3\x9f\x65", "Gr\xc3\xbc\xc3\x9f\x65"},
                      // Bytes that are no UTF-8 become U+FFFD instead of breaking the line.
                      TextCase{"NotUtf8", "TQZ\xff\xfe", "TQZ\xef\xbf\xbd\xef\xbf\xbd"},
                      TextCase{"CutUtf8", "x\xc3", "x\xef\xbf\xbd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonLines, FieldsInOrderWithTheirTypes) {
  const Announcement found{"found",
                           {{"port", 42LL},
                            {"device", std::monostate{}},
                            {"version", std::string("TQZ0.2.9")},
                            {"current", false},
                            {"event", std::string("forged")},
                            {"schema", 7LL}}};
  EXPECT_EQ(framework::json::Line(found),
            R"({"schema":1,"event":"found","port":42,"device":null,"version":"TQZ0.2.9",)"
            R"("current":false})");
}

// A closed or failed output loses the line but never throws, even with exceptions asked for.
TEST(JsonLines, FailedOutputNeverThrows) {
  struct Closed : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
  } closed;
  std::ostream out(&closed);
  out.exceptions(std::ios::badbit | std::ios::failbit);
  bool written = true;
  EXPECT_NO_THROW(written = framework::json::Write(out, {"status", {{"text", std::string("x")}}}));
  EXPECT_FALSE(written);
}

std::vector<nlohmann::json> Parsed(const std::string& output) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    events.push_back(nlohmann::json::parse(line, nullptr, false));
  return events;
}

nlohmann::json Status(const std::string& text) {
  return {{"schema", 1}, {"event", "status"}, {"text", text}};
}

// Lines become status events as they end; a question flushed without its line end goes out
// before the next event; empty lines go nowhere; a line beyond the capacity is cut in pieces.
TEST(JsonReport, LinesAreStatusEventsInOrder) {
  std::ostringstream out;
  recovery::JsonReport report(out);
  report.Lines() << "Searching MODEM ...\n\n" << std::flush;
  report.Lines() << "Write firmware? [y/N] " << std::flush;
  report.Lines() << "Wait Modem ";
  report.Event({"progress", {{"percent", 5LL}}});
  report.Lines() << "Reset ...\n";
  report.Lines() << std::string(recovery::JsonReport::kLineCapacity + 3, 'x') << "\n";
  report.Result(0, "");
  const std::vector<nlohmann::json> expected = {
      Status("Searching MODEM ..."),
      Status("Write firmware? [y/N] "),
      Status("Wait Modem "),
      {{"schema", 1}, {"event", "progress"}, {"percent", 5}},
      Status("Reset ..."),
      Status(std::string(recovery::JsonReport::kLineCapacity, 'x')),
      Status("xxx"),
      {{"schema", 1}, {"event", "result"}, {"exit", 0}, {"status", "xxx"}}};
  EXPECT_EQ(Parsed(out.str()), expected) << out.str();
}

// The result's status is the reason of a failure in one line, or else the recovery's last
// line: a signal's note, written from the signals' thread, is no line of the recovery's.
TEST(JsonReport, ResultTakesTheReasonOrTheLastLineOfItsOwn) {
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed" : "recovered");
    std::ostringstream out;
    recovery::JsonReport report(out);
    report.Lines() << "Recovered: the modem on COM42\n";
    std::thread([&] { report.Note("SIGTERM received: the recovery goes on"); }).join();
    report.Result(failed ? 143 : 0, failed ? "vkm310-loader: one\nvkm310-loader: two\n" : "");
    const std::vector<nlohmann::json> events = Parsed(out.str());
    ASSERT_EQ(events.size(), 3u) << out.str();
    EXPECT_EQ(events[1], Status("SIGTERM received: the recovery goes on"));
    EXPECT_EQ(events[2]["exit"], failed ? 143 : 0);
    EXPECT_EQ(events[2]["status"],
              failed ? "vkm310-loader: one vkm310-loader: two" : "Recovered: the modem on COM42");
  }
}

// The bar's moves as progress events: each new whole percentage once, clamped to 0..100, and
// none once the view has gone.
TEST(JsonReport, ProgressEventsFollowTheBar) {
  std::ostringstream out;
  recovery::JsonReport report(out);
  {
    recovery::ProgressEvents progress(report);
    for (const int position : {0, 3, 3, 50, 120, 100, 0}) g_ctlProgress.SetPos(position);
  }
  g_ctlProgress.SetPos(40);
  std::vector<int> percents;
  for (const auto& e : Parsed(out.str())) percents.push_back(e["percent"]);
  EXPECT_EQ(percents, (std::vector<int>{3, 50, 100, 0}));
}

}  // namespace
