/*
 * Answers each host write with the oldest queued reply, timing each piece from the moment of the
 * write, or with the fallback once the queue is empty. Every write is logged with its time and
 * baud rate.
 */
#include "platform/test/scripted_device.h"

namespace platform::test {

void ScriptedDevice::ThenText(const std::string& text, std::uint64_t afterMs) {
  Then({{afterMs * 1000, Bytes(text)}});
}

void ScriptedDevice::OnWrite(DeviceLine& line, const BYTE* data, std::size_t length) {
  std::vector<BYTE> bytes(data, data + length);
  writes.push_back({line.NowUs(), line.HostLine().BaudRate, bytes});
  if (!m_replies.empty()) {
    for (Piece& piece : m_replies.front()) line.Send(line.NowUs() + piece.afterUs, piece.bytes);
    m_replies.pop_front();
  } else if (otherwise) {
    otherwise(line, bytes);
  }
}

}  // namespace platform::test
