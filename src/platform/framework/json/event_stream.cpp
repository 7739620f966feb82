/*
 * Writes event lines straight to a descriptor, looping over partial writes and retrying on EINTR.
 * Any other failure marks the stream lost, and every later write is refused.
 */
#include "platform/framework/json/event_stream.h"

#include <errno.h>
#include <unistd.h>

namespace framework::json {

bool EventStream::Write(const std::string& kind, const nlohmann::ordered_json& fields) {
  if (m_lost) return false;
  std::string line = Line(kind, fields);
  if (line.empty()) return false;
  line += '\n';
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(m_output, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A zero return also counts as failure, so the loop cannot spin without progress.
    if (n <= 0) {
      m_lost = true;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace framework::json
