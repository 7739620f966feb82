/*
 * Turns the timed bytes sent towards the modem into a list of WireRequest entries. Feed spreads a
 * chunk's arrival time back over its bytes and hands each one to Byte. Byte runs a state machine
 * over the open request (m_opened, m_closed, m_inBody) that extends the request, counts a trailing
 * flag, or closes it and opens the next. Close calls Finish to unstuff the frame, check its FCS
 * and classify it by its flag counts, then moves it into m_done. Requests finishes a copy of the
 * open request, so reading the log never changes its state.
 */
#include "sim/wire_log.h"

#include <cstdio>

#include "dm/fcs16.h"
#include "platform/test/virtual_clock.h"

namespace sim {
namespace {

constexpr std::uint8_t kFlag = 0x7E;
constexpr std::uint8_t kEscape = 0x7D;

// A pause longer than this between two bytes starts a new burst.
std::uint64_t BurstGapUs(std::uint32_t baud) {
  // The gap is 1 ms plus three one-byte line times; a baud of 0 is timed as 115200 so that other
  // framings still get a finite gap.
  return 1'000 + 3 * platform::test::LineTimeUs(1, baud == 0 ? 115200 : baud);
}

}  // namespace

const char* ToString(WireRequest::Form form) {
  switch (form) {
    case WireRequest::Form::kAtText:
      return "AT text";
    case WireRequest::Form::kTrailingFlags:
      return "trailing flags";
    case WireRequest::Form::kLeadingFlag:
      return "leading flag";
    case WireRequest::Form::kOtherFrame:
      return "other frame";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

// AT text is printed whole with CR and LF escaped, ignoring maxBytes; frames print in hex, e.g.
// payload 26 6B 00 01 with maxBytes 3 gives "26 6B 00 ...".
std::string Describe(const WireRequest& request, std::size_t maxBytes) {
  std::string out;
  if (request.form == WireRequest::Form::kAtText) {
    for (std::uint8_t c : request.payload) {
      if (c == '\r') {
        out += "\\r";
      } else if (c == '\n') {
        out += "\\n";
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  }
  // Room for a space, two hex digits and the terminator.
  char pair[4];
  for (std::size_t i = 0; i < request.payload.size() && i < maxBytes; ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", request.payload[i]);
    out += pair;
  }
  if (request.payload.size() > maxBytes) out += " ...";
  return out;
}

void WireLog::Feed(std::uint64_t lastUs, const std::uint8_t* data, std::size_t length,
                   std::uint32_t baud) {
  for (std::size_t i = 0; i < length; ++i) {
    // Each byte is dated back by the line time of the bytes after it: with 3 bytes, the first gets
    // lastUs minus LineTimeUs(2, baud) and the last gets lastUs itself; the result is clamped at 0
    // so it cannot wrap.
    const std::size_t after = length - 1 - i;
    const std::uint64_t late = platform::test::LineTimeUs(after, baud);
    Byte(lastUs > late ? lastUs - late : 0, data[i], baud);
  }
}

void WireLog::Byte(std::uint64_t atUs, std::uint8_t byte, std::uint32_t baud) {
  // A change of baud always breaks the burst, even with no pause.
  const bool burst = m_opened && atUs <= m_lastByteUs + BurstGapUs(baud) && baud == m_lastBaud;
  m_lastByteUs = atUs;
  m_lastBaud = baud;

  // A pause ends a request, complete or not.
  if (m_opened && !burst) Close();
  if (m_opened && m_closed) {
    // Flags right after a closed frame are its trailing flags; anything else starts anew.
    if (byte == kFlag && m_open.form != WireRequest::Form::kAtText) {
      ++m_open.trailingFlags;
      m_open.lastUs = atUs;
      return;
    }
    // back() has a byte here because a text request is closed only after its '\r' is pushed; once
    // the '\n' is appended, back() is '\n', so a second '\n' starts a new request.
    if (byte == '\n' && m_open.form == WireRequest::Form::kAtText &&
        m_open.payload.back() == '\r') {
      m_open.payload.push_back(byte);
      m_open.lastUs = atUs;
      return;
    }
    Close();
  }
  if (!m_opened) {
    m_open = WireRequest{};
    m_open.firstUs = atUs;
    m_open.baud = baud;
    // Every AT command line starts with "AT" (or "at"); the SPC unlock starts with 'A' too.
    m_open.form =
        byte == 'A' || byte == 'a' ? WireRequest::Form::kAtText : WireRequest::Form::kOtherFrame;
    m_opened = true;
    m_closed = false;
    m_inBody = false;
    m_raw.clear();
  }
  m_open.lastUs = atUs;

  // A second byte other than T/t turns the guess into a frame: the 'A' moves into m_raw as a body
  // byte and m_inBody is set, so the next flag closes the frame instead of counting as leading.
  if (m_open.form == WireRequest::Form::kAtText && m_open.payload.size() == 1 && byte != 'T' &&
      byte != 't') {
    // Not a command line after all: its first byte begins a frame.
    m_open.form = WireRequest::Form::kOtherFrame;
    m_raw = m_open.payload;
    m_open.payload.clear();
    m_inBody = true;
  }
  if (m_open.form == WireRequest::Form::kAtText) {
    m_open.payload.push_back(byte);
    if (byte == '\r') m_closed = true;
    return;
  }
  // Flags before any body byte are leading. The first flag after the body closes the frame with
  // one trailing flag, and later flags in the same burst are counted in the closed branch above.
  if (byte == kFlag) {
    if (!m_inBody) {
      ++m_open.leadingFlags;
    } else {
      m_open.trailingFlags = 1;
      m_closed = true;
    }
    return;
  }
  m_inBody = true;
  m_raw.push_back(byte);
}

// Being const, this reads m_raw, so it applies only to the open request (or a copy of it).
void WireLog::Finish(WireRequest& request) const {
  if (request.form == WireRequest::Form::kAtText) return;
  // Unstuff, check the FCS and keep the packet without it.
  std::vector<std::uint8_t> packet;
  bool escaped = false;
  for (std::uint8_t byte : m_raw) {
    if (escaped) {
      // 7D escapes the next byte, which is restored by XOR with 0x20.
      packet.push_back(static_cast<std::uint8_t>(byte ^ 0x20));
      escaped = false;
    } else if (byte == kEscape) {
      escaped = true;
    } else {
      packet.push_back(byte);
    }
  }
  std::uint16_t reg = fcs16::kPreset;
  for (std::uint8_t byte : packet) reg = fcs16::Update(reg, byte);
  // The FCS runs over the packet including its two FCS bytes, so a good frame ends at the fixed
  // residue; a packet shorter than 2 bytes is never good and is kept whole.
  request.fcsGood = packet.size() >= 2 && reg == fcs16::kGoodResidue;
  if (packet.size() >= 2) packet.resize(packet.size() - 2);
  request.payload = std::move(packet);
  // For example, 0 leading and 2 trailing flags give kTrailingFlags, and 1 and 1 give
  // kLeadingFlag.
  if (request.leadingFlags == 0 && request.trailingFlags == 2) {
    request.form = WireRequest::Form::kTrailingFlags;
  } else if (request.leadingFlags == 1 && request.trailingFlags == 1) {
    request.form = WireRequest::Form::kLeadingFlag;
  } else {
    request.form = WireRequest::Form::kOtherFrame;
  }
}

void WireLog::Close() {
  if (!m_opened) return;
  Finish(m_open);
  m_done.push_back(std::move(m_open));
  m_open = WireRequest{};
  m_opened = false;
  m_closed = false;
  m_raw.clear();
}

std::vector<WireRequest> WireLog::Requests() const {
  std::vector<WireRequest> all = m_done;
  if (m_opened) {
    WireRequest open = m_open;
    Finish(open);
    all.push_back(std::move(open));
  }
  return all;
}

// With m_opened false, the next byte opens a fresh request and resets m_open then.
void WireLog::Clear() {
  m_done.clear();
  m_opened = false;
  m_closed = false;
  m_raw.clear();
}

}  // namespace sim
