// What crossed the line towards the modem, one entry per request, for tests that hold the
// loader to its timing and framing: when each request's first and last byte arrived, at what
// speed, in which form (AT text, a frame closed by two flags, a frame opened and closed by one
// flag each) and what it carried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct WireRequest {
  enum class Form {
    kAtText,         // text from "AT" up to '\r' (and a '\n' right after it)
    kTrailingFlags,  // packet, FCS, 7E 7E: the form of DM requests
    kLeadingFlag,    // 7E, packet, FCS, 7E: the form of requests to the boot downloader
    kOtherFrame,     // any other number of flags around a frame
  };

  std::uint64_t firstUs = 0;  // arrival of the first byte
  std::uint64_t lastUs = 0;   // arrival of the last byte (closing flags included)
  std::uint32_t baud = 0;     // the speed it was sent at; 0: not 8N1
  Form form = Form::kAtText;
  int leadingFlags = 0;
  int trailingFlags = 0;
  bool fcsGood = false;               // frames only
  std::vector<std::uint8_t> payload;  // the text, or the unstuffed packet without its FCS
};

const char* ToString(WireRequest::Form form);
// "AT+GMR\r" as `AT+GMR\r`, a packet as "26 6B 00 ...", cut after `maxBytes` bytes.
std::string Describe(const WireRequest& request, std::size_t maxBytes = 8);

// Cuts the byte stream into requests. A flag that follows a frame's closing flag in the same
// burst (no pause longer than a few character times) is one of its trailing flags; after a
// pause it opens the next request.
class WireLog {
 public:
  // `length` bytes, the last of which arrived at `lastUs`, sent at `baud` (0: another framing).
  void Feed(std::uint64_t lastUs, const std::uint8_t* data, std::size_t length, std::uint32_t baud);
  // Every request so far; one still being received is included as it stands.
  std::vector<WireRequest> Requests() const;
  void Clear();

 private:
  void Byte(std::uint64_t atUs, std::uint8_t byte, std::uint32_t baud);
  void Close();
  void Finish(WireRequest& request) const;

  std::vector<WireRequest> m_done;
  WireRequest m_open;
  bool m_opened = false;
  bool m_closed = false;            // the open request is complete; only trailing flags may follow
  bool m_inBody = false;            // a frame's packet bytes have started
  std::vector<std::uint8_t> m_raw;  // the open frame's stuffed bytes between its flags
  std::uint64_t m_lastByteUs = 0;
  std::uint32_t m_lastBaud = 0;
};

}  // namespace sim
