// The modem's boot downloader: 512-byte block writes into the flash and the closing request,
// after which the modem restarts, into the new firmware when the download was whole. It knows
// no other request: AT commands and DM requests go unanswered.
#include <algorithm>

#include "sim/modem.h"

namespace sim {
namespace {

constexpr std::uint8_t kBlockWrite = 0x11;
constexpr std::uint8_t kClose = 0x0A;
constexpr std::uint8_t kCloseAck = 0x02;
constexpr std::uint8_t kNak = 0x03;
constexpr std::uint8_t kNakInvalidCommand = 0x02;
constexpr std::size_t kBlockPacketSize = 518;

std::uint32_t AddressOf(const std::uint8_t* packet) {
  return std::uint32_t{packet[2]} << 24 | std::uint32_t{packet[3]} << 16 |
         std::uint32_t{packet[4]} << 8 | packet[5];
}

}  // namespace

void Modem::NoteBlockHeard(const std::uint8_t* packet, std::size_t length) {
  // Until it is written, a block heard leaves the download incomplete.
  if (length != kBlockPacketSize || packet[1] != 0) return;
  const std::uint32_t address = AddressOf(packet);
  if (address < kFlashSize) m_unwrittenBlocks.insert(address / kBlockSize);
}

void Modem::HandleDownloaderPacket(const std::uint8_t* packet, std::size_t length) {
  const bool close = packet[0] == kClose && length == 1;
  if (packet[0] != kBlockWrite && !close) {  // a DM request, say: not heard here
    Note(Event::Kind::kDropped, "not a downloader request",
         std::vector<std::uint8_t>(packet, packet + length));
    return;
  }
  Note(Event::Kind::kDlRequest, "", std::vector<std::uint8_t>(packet, packet + length));
  if (VanishesAt(VanishPoint::kDownload)) {
    Vanish();
    return;
  }
  if (const auto fault = TakeReplyFault(packet[0])) {
    if (*fault == ReplyFault::kSilent) return;
    if (*fault == ReplyFault::kRefused) {
      if (!close) NoteBlockHeard(packet, length);
      SendFrame({kNak, 0x00, kNakInvalidCommand}, true, kDownloaderBaud, m_settings.processingUs,
                Event::Kind::kDlReply);
      return;
    }
    m_replyFault = fault;  // strikes the reply sent below
  }
  if (!close) return HandleBlockWrite(packet, length);
  if (!m_settings.faults.closingUnanswered) {
    SendFrame({kCloseAck}, true, kDownloaderBaud, m_settings.processingUs, Event::Kind::kDlReply);
  }
  m_hasFirmware = m_blockZeroWritten && m_unwrittenBlocks.empty() && !m_downloadAbandoned;
  StartReset(m_hasFirmware ? "download closed" : "download closed, image incomplete",
             m_hasFirmware);
}

void Modem::HandleBlockWrite(const std::uint8_t* packet, std::size_t length) {
  auto answer = [&](bool ok) {
    SendFrame({kBlockWrite, static_cast<std::uint8_t>(ok ? 0 : 1)}, true, kDownloaderBaud,
              ok ? m_settings.flashWriteUs : m_settings.processingUs, Event::Kind::kDlReply);
  };
  if (length != kBlockPacketSize || packet[1] != 0) return answer(false);
  NoteBlockHeard(packet, length);
  const std::uint32_t address = AddressOf(packet);
  const Faults& f = m_settings.faults;
  const std::uint32_t block = address / kBlockSize;
  const int attempt = ++m_blockAttempts[block];
  if (f.blockFault != BlockFault::kNone && f.faultyBlocks.count(block) != 0 &&
      (f.blockFaultAttempts == Faults::kAlways || attempt <= f.blockFaultAttempts)) {
    if (f.blockFault == BlockFault::kReject) answer(false);
    return;
  }
  if (address % kBlockSize != 0 || address >= kFlashSize) return answer(false);

  if (!m_flashErased) {  // the first write of a download erases the whole flash
    std::fill(m_flash.begin(), m_flash.end(), std::uint8_t{0xFF});
    m_flashErased = true;
  }
  std::copy_n(packet + 6, kBlockSize, m_flash.begin() + address);
  m_unwrittenBlocks.erase(block);
  if (block == 0) m_blockZeroWritten = true;
  ++m_blocksWritten;
  ++m_blocksAnswered;
  answer(true);
}

}  // namespace sim
