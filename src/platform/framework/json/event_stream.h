// The events of a front-end for programs: JSON objects on a descriptor, one a line, each with
// "schema" (the version of the events' form) and "event" (its kind). Texts are written as they
// are given; bytes that are no UTF-8 become U+FFFD, so that a line is always sound JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace framework::json {

// The form of the events (documented in the loader's manual page).
constexpr int kSchema = 1;

class EventStream {
 public:
  // `output` stays the caller's.
  explicit EventStream(int output) : m_output(output) {}

  // Writes `event` (an object) as one line, "schema" and "event" first; false once the output
  // has failed (the reader has gone): a lost line is lost, the program goes on.
  bool Write(const std::string& kind, const nlohmann::ordered_json& fields = {});
  bool Lost() const { return m_lost; }

 private:
  int m_output;
  bool m_lost = false;
};

}  // namespace framework::json
