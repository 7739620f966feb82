// The events of a front-end for programs on a descriptor, one line each (event_line.h).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/framework/json/event_line.h"

namespace framework::json {

class EventStream {
 public:
  // `output` stays the caller's.
  explicit EventStream(int output) : m_output(output) {}

  // Writes the event of `kind` with `fields` as one line; false once the output has failed
  // (the reader has gone): a lost line is lost, the program goes on.
  bool Write(const std::string& kind, const nlohmann::ordered_json& fields = {});
  bool Lost() const { return m_lost; }

 private:
  int m_output;
  bool m_lost = false;
};

}  // namespace framework::json
