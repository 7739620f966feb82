// --ports: lists and ranges of COM1 to COM99, and what is refused.
#include "bench/port_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PortCase {
  const char* text;
  bool sound;
  std::vector<int> ports;
};

TEST(PortListTest, ParsesListsAndRangesAndRefusesTheRest) {
  std::vector<int> oneToSixteenAndTwenty;
  for (int p = 1; p <= 16; ++p) oneToSixteenAndTwenty.push_back(p);
  oneToSixteenAndTwenty.push_back(20);
  // Duplicates and overlapping ranges merge and come out ascending, as "20,3,3,2-4" gives 2, 3, 4,
  // 20; a range may hold one port but must not run backwards.
  const std::vector<PortCase> cases = {
      {"1-16,20", true, oneToSixteenAndTwenty},
      {"7", true, {7}},
      {"99", true, {99}},
      {"1-1", true, {1}},
      {"20,3,3,2-4", true, {2, 3, 4, 20}},
      {"98-99", true, {98, 99}},
      {"0", false, {}},
      {"100", false, {}},
      {"1-100", false, {}},
      {"16-1", false, {}},
      {"", false, {}},
      {"1,", false, {}},
      {",1", false, {}},
      {"1--3", false, {}},
      {"-3", false, {}},
      {"3-", false, {}},
      {" 3", false, {}},
      {"+3", false, {}},
      {"03x", false, {}},
      {"1-2-3", false, {}},
      {"999999999999", false, {}},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts non-empty, so a refusal must leave the list empty and a success must replace it
    // rather than append.
    std::vector<int> ports = {42};
    std::string error;
    EXPECT_EQ(bench::ParsePortList(c.text, ports, error), c.sound);
    EXPECT_EQ(ports, c.ports);
    // error is filled exactly when the text is refused.
    EXPECT_EQ(error.empty(), c.sound);
  }
}

}  // namespace
