// Holds the virtual modem's wire log to a table of the exchange as the loader must make it:
// each row a kind of request, how many come in a row, their frame form, their line speed and
// the least time since the request before it (from the start of one to the start of the next: the
// prescribed pauses, and the line time where the loader waits for a reply before it pauses).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../sim/wire.h"
#include "platform/test/virtual_clock.h"
#include "sim/wire_log.h"

namespace wiretable {

using Form = sim::WireRequest::Form;
constexpr Form kAt = Form::kAtText;
constexpr Form kDm = Form::kTrailingFlags;     // DM requests: packet, FCS, 7E 7E
constexpr Form kBoot = Form::kLeadingFlag;     // boot downloader: 7E, packet, FCS, 7E
constexpr std::uint32_t kAnyGap = UINT32_MAX;  // the first row: nothing before it

struct Row {
  const char* phase;
  // AT text as sent ("AT$QCDMG\r\n"), or the first bytes of a packet in hex ("26 6B").
  const char* request;
  int count;
  Form form;
  std::uint32_t baud;
  std::uint32_t leastGapMs;
};

inline bool Matches(const sim::WireRequest& request, const Row& row) {
  if (row.form == kAt) {
    return request.payload ==
           std::vector<std::uint8_t>(row.request, row.request + std::strlen(row.request));
  }
  const auto prefix = simtest::Hex(row.request);
  return request.payload.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), request.payload.begin());
}

// When the loader began to send a request: one character time before its first byte arrived.
inline std::uint64_t SentUs(const sim::WireRequest& r) {
  return r.firstUs - platform::test::LineTimeUs(1, r.baud);
}

// Every request of `log`, in order, must be accounted for by the rows, and no row may be left
// over. A gap may exceed its least value by less than `slackMs` (replies and line time).
inline void Expect(const std::vector<sim::WireRequest>& log, const std::vector<Row>& table,
                   std::uint32_t slackMs) {
  std::size_t at = 0;
  for (const Row& row : table) {
    for (int k = 0; k < row.count; ++k, ++at) {
      const std::string where = std::string(row.phase) + " / " + row.request + " #" +
                                std::to_string(k + 1) + " (request " + std::to_string(at) + ")";
      if (at >= log.size()) {
        ADD_FAILURE() << where << ": the wire log ends after " << log.size() << " requests";
        return;
      }
      const sim::WireRequest& r = log[at];
      if (!Matches(r, row)) {
        ADD_FAILURE() << where << ": got " << sim::Describe(r) << " (" << ToString(r.form) << ")";
        return;
      }
      EXPECT_EQ(ToString(r.form), ToString(row.form)) << where;
      if (row.form != kAt) {
        EXPECT_TRUE(r.fcsGood) << where;
      }
      EXPECT_EQ(r.baud, row.baud) << where;
      if (row.leastGapMs != kAnyGap && at > 0) {
        const std::uint64_t gapUs = SentUs(r) - SentUs(log[at - 1]);
        const std::uint64_t leastUs = std::uint64_t{row.leastGapMs} * 1000;
        // Arrival times are whole microseconds, rounded up from line time.
        EXPECT_GE(gapUs + 10, leastUs) << where;
        EXPECT_LT(gapUs, leastUs + std::uint64_t{slackMs} * 1000) << where;
      }
    }
  }
  if (at < log.size()) {
    ADD_FAILURE() << "the table ends but the wire goes on: request " << at << " is "
                  << sim::Describe(log[at]);
  }
}

}  // namespace wiretable
