#include "platform/framework/json/event_stream.h"

#include <errno.h>
#include <unistd.h>

namespace framework::json {

bool EventStream::Write(const std::string& kind, const nlohmann::ordered_json& fields) {
  if (m_lost) return false;
  nlohmann::ordered_json event;
  event["schema"] = kSchema;
  event["event"] = kind;
  if (fields.is_object()) {
    for (const auto& [name, value] : fields.items()) event[name] = value;
  }
  std::string line =
      event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(m_output, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_lost = true;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace framework::json
