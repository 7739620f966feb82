// The loader's events as the bench decodes them: every kind it uses, and lines that are not
// events (wrong schema, wrong types, out of range, cut short, hostile) are garbage; texts come
// out printable and bounded; lines split at a bounded length.
#include "bench/loader_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/line_splitter.h"

namespace {

using bench::EventKind;

// Each kind decodes with its fields: a null serial comes out empty, keys may come in any order, a
// result's status lands in text, and so do a steps event's marks.
TEST(LoaderEventTest, SoundEventsOfEveryKindTheBenchUses) {
  auto e = bench::DecodeEvent(
      R"({"schema":1,"event":"found","port":12,"device":"/dev/ttyUSB3","version":"TQZ0.2.9","serial":null,"carried":"TQZ0.3.7","current":false})");
  EXPECT_EQ(e.kind, EventKind::kFound);
  EXPECT_EQ(e.port, 12);
  EXPECT_EQ(e.device, "/dev/ttyUSB3");
  EXPECT_EQ(e.version, "TQZ0.2.9");
  EXPECT_EQ(e.serial, "");
  EXPECT_FALSE(e.current);

  e = bench::DecodeEvent(
      R"({"schema":1,"event":"found","port":3,"mode":"downloader","serial":"AB"})");
  EXPECT_EQ(e.kind, EventKind::kFound);
  EXPECT_EQ(e.mode, "downloader");
  EXPECT_EQ(e.serial, "AB");

  e = bench::DecodeEvent(R"({"event":"result","status":"Error! Download","exit":1,"schema":1})");
  EXPECT_EQ(e.kind, EventKind::kResult);
  EXPECT_EQ(e.exit, 1);
  EXPECT_EQ(e.text, "Error! Download");

  // 100 is accepted as the top of the percent range; the garbage test refuses 101.
  EXPECT_EQ(bench::DecodeEvent(R"({"schema":1,"event":"progress","percent":100})").percent, 100);
  EXPECT_EQ(
      bench::DecodeEvent(R"({"schema":1,"event":"dialog","dialog":"disclaimer","keys":[]})").dialog,
      "disclaimer");
  EXPECT_EQ(bench::DecodeEvent(R"({"schema":1,"event":"steps","marks":"VV....."})").text,
            "VV.....");
  // A kind the bench does not use, or one of a later loader, is no fault.
  EXPECT_EQ(bench::DecodeEvent(R"({"schema":1,"event":"note","text":"x"})").kind,
            EventKind::kOther);
  EXPECT_EQ(bench::DecodeEvent(R"({"schema":1,"event":"weather","sky":3})").kind,
            EventKind::kOther);
}

// Each line here must decode to kGarbage: plain text, non-object JSON, cut or trailing text, a
// later schema or one given as text, missing or wrongly typed fields, fractional or out-of-range
// numbers, a found event with port 0 or a null version, a result without status, a line over
// kMaxEventLine, and nesting 5000 deep.
TEST(LoaderEventTest, WhatIsNotAnEventIsGarbage) {
  const std::vector<std::string> lines = {
      "",
      "Download OK!!!",
      "[1,2,3]",
      "\"text\"",
      R"({"schema":1,"event":"status","text":"cut)",
      R"({"schema":2,"event":"status","text":"later schema"})",
      R"({"schema":"1","event":"status","text":"schema as text"})",
      R"({"event":"status","text":"no schema"})",
      R"({"schema":1,"text":"no event"})",
      R"({"schema":1,"event":7})",
      R"({"schema":1,"event":"status","text":7})",
      R"({"schema":1,"event":"progress","percent":101})",
      R"({"schema":1,"event":"progress","percent":-1})",
      R"({"schema":1,"event":"progress","percent":50.5})",
      R"({"schema":1,"event":"progress","percent":18446744073709551615})",
      R"({"schema":1,"event":"result","exit":256,"status":"x"})",
      R"({"schema":1,"event":"result","exit":0})",
      R"({"schema":1,"event":"found","port":3,"version":"T","serial":null,"carried":"T","current":"yes"})",
      R"({"schema":1,"event":"found","port":0,"version":"T","serial":null,"carried":"T","current":true})",
      R"({"schema":1,"event":"found","port":3,"device":null,"version":null,"serial":null,"carried":"T","current":true})",
      R"({"schema":1,"event":"status","text":"x"} trailing)",
      std::string(R"({"schema":1,"event":"status","text":")") +
          std::string(bench::kMaxEventLine, 'x') + "\"}",
      std::string(5000, '[') + std::string(5000, ']'),
      std::string("{\"schema\":1,\"event\":\"status\",\"text\":\"a\0b\"}", 40),
  };
  for (const std::string& line : lines) {
    // Traces only the first 80 bytes, since some lines run to thousands.
    SCOPED_TRACE(line.substr(0, 80));
    EXPECT_EQ(bench::DecodeEvent(line).kind, EventKind::kGarbage);
  }
}

TEST(LoaderEventTest, TextsComeOutPrintableAndBounded) {
  // The text holds an escape, CR, LF, A, é as two UTF-8 bytes and 500 z's; each of the five
  // control or non-ASCII bytes becomes '?', and the whole is cut to kMaxEventText.
  const auto e = bench::DecodeEvent(R"({"schema":1,"event":"status","text":"\u001b[2J\r\nA\u00e9)" +
                                    std::string(500, 'z') + "\"}");
  ASSERT_EQ(e.kind, EventKind::kStatus);
  EXPECT_EQ(e.text.size(), bench::kMaxEventText);
  EXPECT_EQ(e.text.substr(0, 9), "?[2J??A??");  // the escape, CR LF, and é's two bytes
}

TEST(LineSplitterTest, LinesWholeOverlongOnesDroppedWhole) {
  // Lines of up to 8 bytes pass; a longer one is reported once as overlong, whatever its length,
  // and never split into pieces.
  bench::LineSplitter splitter(8);
  std::vector<std::string> got;
  auto take = [&](const std::string& line, bool overlong) {
    got.push_back(overlong ? "<overlong>" : line);
  };
  const std::string input = "ab\n12345678\n123456789abcdefgh\ncd";
  // Feeding a byte at a time shows lines are assembled across Feed calls; "cd" and "ef" from
  // separate calls join into "cdef".
  for (char c : input) splitter.Feed(&c, 1, take);  // one byte at a time
  splitter.Feed("ef\n", 3, take);
  splitter.Feed("tail", 4, take);
  // Finish hands over the last line, which had no newline.
  splitter.Finish(take);
  EXPECT_EQ(got, (std::vector<std::string>{"ab", "12345678", "<overlong>", "cdef", "tail"}));
}

}  // namespace
