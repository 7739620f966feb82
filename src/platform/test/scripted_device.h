// A device for tests: records what the host writes, and answers each write with the next
// scripted reply, split into reads as the script says.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/test/virtual_device.h"

namespace platform::test {

class ScriptedDevice : public VirtualDevice {
 public:
  struct Piece {
    std::uint64_t afterUs;  // after the write, when this piece arrives
    std::vector<BYTE> bytes;
  };
  using Reply = std::vector<Piece>;

  struct Write {
    std::uint64_t atUs;
    DWORD baud;
    std::vector<BYTE> bytes;
  };

  // The reply to the next write not yet answered. An empty reply is silence.
  void Then(Reply reply) { m_replies.push_back(std::move(reply)); }
  // The same text in one read, `afterMs` after the write.
  void ThenText(const std::string& text, std::uint64_t afterMs = 5);
  // Answers every write after the scripted ones (null: silence).
  std::function<void(DeviceLine&, const std::vector<BYTE>&)> otherwise;

  std::vector<Write> writes;

  void OnWrite(DeviceLine& line, const BYTE* data, std::size_t length) override;

 private:
  std::deque<Reply> m_replies;
};

inline std::vector<BYTE> Bytes(const std::string& text) {
  return std::vector<BYTE>(text.begin(), text.end());
}

}  // namespace platform::test
