// A modem link with its port open on a scripted device, and the frames of DM replies.
#pragma once

#include <string>
#include <vector>

#include "../link/link_fixture.h"
#include "hex_bytes.h"

// The packet in the trailing-flags form, as the modem sends its replies.
inline std::vector<BYTE> Framed(const std::string& packet) {
  const std::vector<BYTE> bytes = HexBytes(packet);
  std::vector<BYTE> frame(2 * (bytes.size() + 2) + 2);
  int length = 0;
  CModemLink::HdlcEncode(bytes.data(), static_cast<int>(bytes.size()), frame.data(), &length, 0);
  frame.resize(static_cast<std::size_t>(length));
  return frame;
}

class DmTest : public LinkTest {
 protected:
  std::vector<BYTE> WrittenBytes(std::size_t i) { return device->writes.at(i).bytes; }
};
