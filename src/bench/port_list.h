// The ports a bench serves, as the technician names them: "1-16,20".
#pragma once

#include <string>
#include <vector>

namespace bench {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 99;

// Parses a list of port numbers and ranges separated by commas ("1-16,20"): each number in
// kFirstPort..kLastPort, each range ascending. `ports` receives them in ascending order, each
// once. False with `error` saying what is wrong (and `ports` empty) otherwise.
bool ParsePortList(const std::string& text, std::vector<int>& ports, std::string& error);

}  // namespace bench
