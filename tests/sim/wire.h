// Bytes on the wire for the virtual modem's tests: hex texts, frames built independently of the
// modem's own framer, and a driver that talks to the transport-free model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dm/fcs16.h"
#include "sim/modem.h"

namespace simtest {

using Bytes = std::vector<std::uint8_t>;

// "29 01 00" -> {0x29, 0x01, 0x00}.
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

inline Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A packet framed: optional leading flag, stuffed packet and FCS, then `trailingFlags` flags.
inline Bytes Frame(const Bytes& packet, bool leadingFlag, int trailingFlags) {
  Bytes out;
  auto put = [&](std::uint8_t b) {
    if (b == 0x7E || b == 0x7D) {
      out.push_back(0x7D);
      out.push_back(b ^ 0x20);
    } else {
      out.push_back(b);
    }
  };
  if (leadingFlag) out.push_back(0x7E);
  std::uint16_t reg = 0xFFFF;
  for (std::uint8_t b : packet) {
    reg = fcs16::Update(reg, b);
    put(b);
  }
  reg = static_cast<std::uint16_t>(~reg);
  put(reg & 0xFF);
  put(reg >> 8);
  for (int i = 0; i < trailingFlags; ++i) out.push_back(0x7E);
  return out;
}
// As the loader sends a DM request, and as the modem answers one.
inline Bytes DmRequest(const Bytes& packet) {
  return Frame(packet, false, 2);
}
inline Bytes DmReply(const Bytes& packet) {
  return Frame(packet, false, 1);
}
// The boot downloader's form, both ways.
inline Bytes DlFrame(const Bytes& packet) {
  return Frame(packet, true, 1);
}

inline Bytes NvRequest(std::uint8_t command, std::uint16_t item, std::uint8_t index = 0) {
  Bytes packet(133, 0);
  packet[0] = command;
  packet[1] = item & 0xFF;
  packet[2] = item >> 8;
  packet[3] = index;
  return packet;
}

inline Bytes BlockWrite(std::uint32_t address, std::uint8_t fill = 0x5A) {
  Bytes packet(518, fill);
  packet[0] = 0x11;
  packet[1] = 0x00;
  for (int i = 0; i < 4; ++i) packet[2 + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
  return packet;
}

// The states a test starts the model in, each reached the way the loader reaches it.
enum class Start { kAtVerbose, kAtNumeric, kDm, kDmOffline, kDmUnlocked, kDownloader };

// Talks to the model directly, 10 ms of virtual time between exchanges.
class Wire {
 public:
  explicit Wire(sim::Settings settings = {}) : modem(std::move(settings)) {}

  // Sends `bytes` at `baud` and returns everything the modem sent in answer, as one string of
  // bytes; `chunks` receives the number of separate pieces.
  Bytes Exchange(const Bytes& bytes, std::uint32_t baud, std::size_t* chunks = nullptr) {
    nowUs += 10'000;
    modem.Receive(nowUs, bytes.data(), bytes.size(), baud);
    Bytes out;
    const auto emissions = modem.TakeOutput();
    for (const auto& e : emissions) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    if (chunks != nullptr) *chunks = emissions.size();
    last = emissions;
    return out;
  }
  Bytes At(const std::string& text) { return Exchange(Text(text), sim::Modem::kAtBaud); }
  Bytes Dm(const Bytes& packet) { return Exchange(DmRequest(packet), sim::Modem::kDmBaud); }
  Bytes Dl(const Bytes& packet) { return Exchange(DlFrame(packet), sim::Modem::kDownloaderBaud); }
  void Wait(std::uint64_t us) {
    nowUs += us;
    modem.Advance(nowUs);
  }
  void PowerCycle() {
    nowUs += 10'000;
    modem.PowerCycle(nowUs);
  }

  void Reach(Start start) {
    if (start == Start::kAtVerbose) return;
    At("ATE0V0\r");
    if (start == Start::kAtNumeric) return;
    At("AT$QCDMG\r\n");
    if (start == Start::kDm) return;
    Dm(Hex("29 01 00"));
    if (start == Start::kDmOffline) return;
    Dm(Cat(Hex("41"), Text("000000")));
    if (start == Start::kDmUnlocked) return;
    Dm(Hex("3A"));
  }

  sim::Modem modem;
  std::uint64_t nowUs = 0;
  std::vector<sim::Emission> last;
};

}  // namespace simtest
