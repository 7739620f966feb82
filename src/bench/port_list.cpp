/*
 * Parses the --ports text into a sorted, duplicate-free list. Items are split at commas, each one
 * a single port or a dashed range, gathered in a std::set and copied out only after every item
 * passes.
 */
#include "bench/port_list.h"

#include <algorithm>
#include <set>

namespace bench {
namespace {

// A port number of at most two digits, without sign or spaces.
bool ParsePort(const std::string& text, int& port) {
  // At most two digits, so stoi cannot overflow; "00" parses to 0 and then fails the range.
  if (text.empty() || text.size() > 2) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  port = std::stoi(text);
  return port >= kFirstPort && port <= kLastPort;
}

}  // namespace

bool ParsePortList(const std::string& text, std::vector<int>& ports, std::string& error) {
  ports.clear();
  std::set<int> chosen;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = text.find(',', at);
    // With no comma the rest of the text is the item; an empty text or a trailing comma gives an
    // empty item, and ParsePort rejects it.
    const std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
    const std::size_t dash = item.find('-');
    int first = 0, last = 0;
    // A single port fills both first and last; e.g. "3-5" gives 3 to 5, while "1-2-3" fails
    // because "2-3" is not a port.
    const bool sound = dash == std::string::npos ? ParsePort(item, first) && ParsePort(item, last)
                                                 : ParsePort(item.substr(0, dash), first) &&
                                                       ParsePort(item.substr(dash + 1), last);
    if (!sound) {
      error = "'" + item + "' is not a port from " + std::to_string(kFirstPort) + " to " +
              std::to_string(kLastPort) + " or a range of them (1-16)";
      return false;
    }
    if (last < first) {
      error = "the range '" + item + "' runs backwards";
      return false;
    }
    for (int port = first; port <= last; ++port) chosen.insert(port);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // ports was cleared at the start and is assigned only here, so it stays empty on every failure.
  ports.assign(chosen.begin(), chosen.end());
  return true;
}

}  // namespace bench
