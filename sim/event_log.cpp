/*
 * Turns modem events and transport notes into either one human-readable text line or one
 * single-line JSON object, and writes the end-of-run summary. FormatEvent and JsonEvent render an
 * Event. FormatNote and JsonNote give free text the same shapes. Summary reads the modem's
 * accessors and compares the flash with an image file through FlashVerdict. Text lines cut packets
 * after 24 bytes and JSON lines after 64, while both still report the full length.
 */
#include "sim/event_log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "firmware_image/firmware_image.h"

namespace sim {
namespace {

constexpr std::size_t kHexShown = 24;  // bytes shown in a text line
constexpr std::size_t kJsonHex = 64;   // bytes kept in a JSON line

// The microseconds are split into whole seconds and truncated milliseconds, with the seconds
// padded to eight columns: 12345678 µs gives "[      12.345]".
std::string Time(std::uint64_t atUs) {
  char text[32];
  std::snprintf(text, sizeof text, "[%8llu.%03llu]",
                static_cast<unsigned long long>(atUs / 1'000'000),
                static_cast<unsigned long long>(atUs / 1000 % 1000));
  return text;
}

// Bytes are uppercase and separated by single spaces, so {0x29, 0x01, 0x00} gives "29 01 00". A
// 30-byte packet shows its first 24 bytes followed by " ... (30 bytes)".
std::string SpacedHex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char pair[4];
  for (std::size_t i = 0; i < bytes.size() && i < kHexShown; ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", bytes[i]);
    out += pair;
  }
  if (bytes.size() > kHexShown) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// Text with its control characters written as \r, \n or \xNN.
std::string Printable(const std::vector<std::uint8_t>& bytes) {
  // Backslash and double quote are escaped as \x5C and \x22 alongside the control bytes, so the
  // result can sit inside quotes without ambiguity.
  std::string out;
  char escaped[8];
  for (std::uint8_t b : bytes) {
    if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b < 0x20 || b >= 0x7F || b == '\\' || b == '"') {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  char escaped[8];
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string BlockText(const std::vector<std::uint8_t>& packet) {
  // Only a packet starting with 0x11 and at least 6 bytes long is summarised; anything else falls
  // back to spaced hex. The address is big-endian in bytes 2 to 5, so a 518-byte packet 11 00 00
  // 00 02 00 … reads "block write 0x000200 (518 bytes)".
  if (packet.size() < 6 || packet[0] != 0x11) return SpacedHex(packet);
  char text[64];
  const unsigned address =
      unsigned{packet[2]} << 24 | unsigned{packet[3]} << 16 | unsigned{packet[4]} << 8 | packet[5];
  std::snprintf(text, sizeof text, "block write 0x%06X (%zu bytes)", address, packet.size());
  return text;
}

}  // namespace

std::string FormatEvent(const Event& e) {
  std::string line = Time(e.atUs) + " ";
  // The bracketed text is appended only to DM and downloader replies; the other kinds place e.text
  // in their own position, or ignore it.
  const std::string note = e.text.empty() ? "" : "  [" + e.text + "]";
  switch (e.kind) {
    case Event::Kind::kAtCommand:
      return line + "AT>  " + e.text;
    case Event::Kind::kAtReply:
      return line + "AT<  " + Printable(e.bytes);
    case Event::Kind::kDmRequest:
      return line + "DM>  " + SpacedHex(e.bytes);
    case Event::Kind::kDmReply:
      return line + "DM<  " + SpacedHex(e.bytes) + note;
    case Event::Kind::kDlRequest:
      return line + "DL>  " + BlockText(e.bytes);
    case Event::Kind::kDlReply:
      return line + "DL<  " + SpacedHex(e.bytes) + note;
    case Event::Kind::kBadFrame:
      return line + "bad frame dropped (" + e.text + ")";
    case Event::Kind::kDropped:
      return line + "dropped " + std::to_string(e.bytes.size()) + " bytes (" + e.text + ")";
    case Event::Kind::kMode:
      return line + "mode " + e.text;
    case Event::Kind::kReset:
      return line + "reset (" + e.text + ")";
    case Event::Kind::kBooted:
      return line +
             (e.text.empty() ? "booted, no firmware in the flash" : "booted, firmware " + e.text);
    case Event::Kind::kVanished:
      return line + "vanished (in " + e.text + ")";
  }
  // This is reached only for a kind outside the listed enumerators, which yields the timestamp
  // alone.
  return line;
}

std::string JsonEvent(const Event& e) {
  char time[32];
  // t_ms is milliseconds with three decimals, so 12345678 µs gives 12345.678. The hex below is
  // unspaced and capped at 64 bytes, while "length" keeps the full byte count.
  std::snprintf(time, sizeof time, "%.3f", static_cast<double>(e.atUs) / 1000.0);
  std::string hex;
  char pair[4];
  for (std::size_t i = 0; i < e.bytes.size() && i < kJsonHex; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", e.bytes[i]);
    hex += pair;
  }
  return std::string("{\"t_ms\":") + time + ",\"event\":\"" + ToString(e.kind) +
         "\",\"text\":" + JsonString(e.text) + ",\"length\":" + std::to_string(e.bytes.size()) +
         ",\"hex\":\"" + hex + "\"}";
}

std::string FormatNote(std::uint64_t atUs, const std::string& text) {
  return Time(atUs) + " " + text;
}

std::string JsonNote(std::uint64_t atUs, const std::string& kind, const std::string& text) {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", static_cast<double>(atUs) / 1000.0);
  return std::string("{\"t_ms\":") + time + ",\"event\":" + JsonString(kind) +
         ",\"text\":" + JsonString(text) + ",\"length\":0,\"hex\":\"\"}";
}

namespace {

// Whether the flash holds the image in `path` at address 0 and nothing but 0xFF after it.
std::string FlashVerdict(const std::vector<std::uint8_t>& flash, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed without eof, and that case is
  // reported here instead of a comparison.
  if (!file.good() && !file.eof()) return "cannot read the file";
  if (image.size() > flash.size()) return "no (the image is larger than the flash)";
  char text[96];
  // The size check above ensures the flash has at least as many bytes as the image, which this
  // three-iterator mismatch relies on.
  const auto diff = std::mismatch(image.begin(), image.end(), flash.begin());
  if (diff.first != image.end()) {
    std::snprintf(text, sizeof text, "no (first difference at 0x%06zX)",
                  static_cast<std::size_t>(diff.first - image.begin()));
    return text;
  }
  // Every byte after the image must still be erased 0xFF. With a 0x1000-byte image and a 0x00 at
  // flash offset 0x1004, the verdict is "no (flash not erased at 0x001004 after the image)".
  const auto rest = std::find_if(flash.begin() + static_cast<long>(image.size()), flash.end(),
                                 [](std::uint8_t b) { return b != 0xFF; });
  if (rest != flash.end()) {
    std::snprintf(text, sizeof text, "no (flash not erased at 0x%06zX after the image)",
                  static_cast<std::size_t>(rest - flash.begin()));
    return text;
  }
  return "yes";
}

}  // namespace

std::string Summary(const Modem& modem, const std::string& expectImage) {
  std::string out = "vkm310-modem-sim: summary\n";
  out += "  state: " + std::string(ToString(modem.State())) +
         ", resets: " + std::to_string(modem.ResetCount()) + "\n";
  std::string firmware = "none";
  // The version is read only when the modem reports firmware. An empty version string means the
  // flash holds no marker, which is reported as such and not as "none".
  if (modem.HasFirmware()) {
    firmware = fwimage::ReadVersion(modem.Flash().data(), modem.Flash().size());
    if (firmware.empty()) firmware = "without a version marker";
  }
  out += "  firmware in the flash: " + firmware + "\n";
  out += "  blocks written: " + std::to_string(modem.BlocksWritten()) + "\n";
  if (!expectImage.empty()) {
    out += "  flash equals " + expectImage + ": " + FlashVerdict(modem.Flash(), expectImage) + "\n";
  }
  out += "  serial: " + (modem.Serial().empty() ? std::string("none") : modem.Serial()) + "\n";
  out += "  NV seed: " + std::to_string(modem.GetSettings().nvSeed) + "\n";
  const auto changed = modem.Nv().Differences(modem.OriginalNv());
  out += "  NV items differing from the original: ";
  if (changed.empty()) {
    out += "none";
  } else {
    out += std::to_string(changed.size()) + " (";
    for (std::size_t i = 0; i < changed.size(); ++i) {
      // The differing NV items are listed by their ToString form, separated by single spaces
      // inside the parentheses.
      out += (i == 0 ? "" : " ") + ToString(changed[i]);
    }
    out += ")";
  }
  return out + "\n";
}

}  // namespace sim
