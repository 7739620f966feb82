// Feeds arbitrary modem answers to the AT command layer over a scripted device: SendAtCommand
// with a reply buffer of a chosen capacity, InitModem with a version buffer of a chosen
// capacity, or ReadSerial. None may touch memory outside its buffers, each text it hands back
// must be ended by a zero within the buffer's capacity, and a serial taken is whole: printable,
// at most 32 characters.
//
// Input: byte 0 chooses the call (bit 0: InitModem; else bit 7: ReadSerial) and the buffer's
// capacity; bytes 1 to 3 cut the answer into reads (each the length of the next read, 0: the
// rest in one read); the rest is the answer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "link/modem_link.h"
#include "link/serial_number.h"
#include "platform/test/scripted_device.h"
#include "platform/test/test_backend.h"

namespace {

constexpr std::size_t kHeader = 4;
constexpr std::uint64_t kReadGapUs = 2000;

platform::test::ScriptedDevice::Reply SplitIntoReads(const std::uint8_t* cuts,
                                                     const std::uint8_t* answer,
                                                     std::size_t length) {
  platform::test::ScriptedDevice::Reply reply;
  std::size_t at = 0;
  for (int i = 0; i < 3 && at < length && cuts[i] != 0; ++i) {
    const std::size_t piece = std::min<std::size_t>(cuts[i], length - at);
    reply.push_back(
        {(reply.size() + 1) * kReadGapUs, std::vector<BYTE>(answer + at, answer + at + piece)});
    at += piece;
  }
  if (at < length)
    reply.push_back(
        {(reply.size() + 1) * kReadGapUs, std::vector<BYTE>(answer + at, answer + length)});
  return reply;
}

// True when `text` holds a zero within its first `capacity` bytes.
bool Terminated(const std::vector<char>& text) {
  return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader || size > kHeader + 4 * kMaxReadChunk) return 0;
  const bool init = (data[0] & 1) != 0;
  const bool serial = !init && (data[0] & 0x80) != 0;
  // Capacities 1 to 64: a reply or version that does not fit must be cut, not overrun.
  const std::size_t capacity = 1 + (data[0] >> 1) % 64;

  platform::test::ScopedTestBackend scoped;
  auto device = std::make_shared<platform::test::ScriptedDevice>();
  scoped.backend.Attach(1, device);
  CModemLink link;
  if (!link.OpenPort(L"COM1:")) std::abort();

  if (init) {
    // The answers to the echo and mode commands are thrown away; the version's is the input.
    device->Then({});
    device->Then({});
  }
  device->Then(SplitIntoReads(data + 1, data + kHeader, size - kHeader));

  std::vector<char> text(capacity, '#');
  if (serial) {
    const bool known = link.ReadSerial();
    const std::string& taken = link.m_strModemSerial;
    if (known == taken.empty() || taken.size() > serialno::kMaxLength) std::abort();
    for (char c : taken)
      if (c < 0x20 || c > 0x7E) std::abort();
  } else if (init) {
    link.InitModem(text.data(), static_cast<int>(capacity));
    if (!Terminated(text)) std::abort();
    // What is there is the start of "From: " and a version.
    const std::size_t prefix = std::min<std::size_t>(capacity - 1, 6);
    if (std::strncmp(text.data(), "From: ", prefix) != 0) std::abort();
  } else {
    const BOOL ok = link.SendAtCommand("AT+GMR\r", text.data(), static_cast<int>(capacity), '0');
    // Without an answer the buffer is left as it was; with one it holds a text.
    if (ok && !Terminated(text)) std::abort();
    if (text[0] != '#' && !Terminated(text)) std::abort();
  }
  link.ClosePort();
  return 0;
}
