// The modem's diagnostic protocol: mode changes, the SPC unlock, NV item reads and writes and
// the switch to the boot downloader.
#include <algorithm>

#include "sim/modem.h"

namespace sim {
namespace {

constexpr std::uint8_t kModeChange = 0x29;
constexpr std::uint8_t kSpcUnlock = 0x41;
constexpr std::uint8_t kNvRead = 0x26;
constexpr std::uint8_t kNvWrite = 0x27;
constexpr std::uint8_t kDownloadSwitch = 0x3A;
constexpr std::uint8_t kBadCommand = 0x13;
constexpr std::uint8_t kBadSecurityMode = 0x42;

constexpr std::size_t kNvPacketSize = 133;
constexpr std::size_t kNvStatusOffset = 131;
constexpr std::uint16_t kNvStatusDone = 0;
constexpr std::uint16_t kNvStatusFailed = 4;
constexpr std::uint16_t kNvStatusNotActive = 5;

}  // namespace

// Only a frame with a good FCS is dispatched, to the DM handler in the DM state and to the
// downloader handler otherwise. A bad frame is logged under the current state and gets no reply.
void Modem::FrameByte(std::uint8_t byte) {
  switch (m_deframer.Feed(byte)) {
    case Deframer::Result::kNone:
      return;
    case Deframer::Result::kBadFcs:
      Note(Event::Kind::kBadFrame, ToString(m_state));
      return;
    case Deframer::Result::kGood:
      break;
  }
  const std::uint8_t* packet = m_deframer.Packet();
  const std::size_t length = m_deframer.PacketLength();
  // A good frame can hold nothing but its FCS, and both handlers read the first byte, so an empty
  // packet is skipped.
  if (length == 0) return;
  if (m_state == ModemState::kDm) {
    HandleDmPacket(packet, length);
  } else {
    HandleDownloaderPacket(packet, length);
  }
  m_replyFault.reset();  // a fault for a request left unanswered does not strike the next
}

// After logging and the vanish check, one pending reply fault keyed by the command byte is
// applied, then the request is dispatched on that byte. A refusal sends the error code followed by
// the whole request.
void Modem::HandleDmPacket(const std::uint8_t* packet, std::size_t length) {
  const std::vector<std::uint8_t> request(packet, packet + length);
  Note(Event::Kind::kDmRequest, "", request);
  if (VanishesAt(VanishPoint::kDm)) {
    Vanish();
    return;
  }
  auto reply = [&](std::vector<std::uint8_t> answer) {
    SendFrame(answer, false, kDmBaud, m_settings.processingUs, Event::Kind::kDmReply);
  };
  auto refuse = [&](std::uint8_t code) {
    std::vector<std::uint8_t> answer{code};
    answer.insert(answer.end(), request.begin(), request.end());
    reply(std::move(answer));
  };
  if (const auto fault = TakeReplyFault(request[0])) {
    if (*fault == ReplyFault::kSilent) return;
    if (*fault == ReplyFault::kRefused) return refuse(kBadCommand);
    m_replyFault = fault;  // strikes the reply sent below
  }

  switch (request[0]) {
    case kModeChange: {
      // The mode is a little-endian 16-bit value only in a 3-byte request; any other length gives
      // 0 and is refused. For example, 29 01 00 sets offline and 29 02 00 echoes the request, then
      // resets.
      const unsigned mode = length == 3 ? request[1] | request[2] << 8 : 0;
      if (mode == 1) {
        reply(request);
        m_offline = true;
        Note(Event::Kind::kMode, "DM offline");
      } else if (mode == 2) {
        reply(request);
        StartReset("DM mode change", false);
      } else {
        refuse(kBadCommand);
      }
      return;
    }
    case kSpcUnlock: {
      if (length != 7) return refuse(kBadCommand);
      // The code is the 6 bytes after the command, compared over both full ranges. A wrongSpcReply
      // fault reports failure and keeps the modem locked even when the code matches. The reply is
      // 41 01 or 41 00.
      const bool match = std::equal(request.begin() + 1, request.end(), m_settings.spc.begin(),
                                    m_settings.spc.end());
      const bool ok = match && !m_settings.faults.wrongSpcReply;
      if (ok) m_unlocked = true;
      reply({kSpcUnlock, static_cast<std::uint8_t>(ok ? 1 : 0)});
      return;
    }
    case kNvRead:
    case kNvWrite: {
      // The length is checked before the lock, so a malformed NV request from a locked modem gets
      // kBadCommand and not kBadSecurityMode.
      if (length != kNvPacketSize) return refuse(kBadCommand);
      if (!m_unlocked) return refuse(kBadSecurityMode);
      std::vector<std::uint8_t> answer = request;
      const auto item = static_cast<std::uint16_t>(request[1] | request[2] << 8);
      const NvKey key = NvStore::KeyOf(item, &request[3]);
      std::uint16_t status = kNvStatusDone;
      // A faulty item fails before the store is consulted, so a write to it changes nothing.
      if (m_settings.faults.badNvItems.count(item) != 0) {
        status = kNvStatusFailed;
      } else if (request[0] == kNvRead) {
        const NvStore::Data* data = m_nv.Find(key);
        if (data == nullptr) {
          status = kNvStatusNotActive;
        } else {
          // A read copies the stored data over the request's data field. A missing item returns
          // the request's own bytes with a not-active status.
          std::copy(data->begin(), data->end(), answer.begin() + 3);
        }
      } else {
        NvStore::Data data;
        std::copy_n(request.begin() + 3, data.size(), data.begin());
        if (!m_nv.Write(key, data)) status = kNvStatusNotActive;
      }
      // The status goes out low byte first, so 5 is sent as 05 00.
      answer[kNvStatusOffset] = static_cast<std::uint8_t>(status & 0xFF);
      answer[kNvStatusOffset + 1] = static_cast<std::uint8_t>(status >> 8);
      reply(std::move(answer));
      return;
    }
    case kDownloadSwitch:
      // Only a mode change to offline sets m_offline here, so the switch is accepted only after
      // that request.
      if (!m_offline) return refuse(kBadCommand);
      // This reply goes out at the DM speed before the modem enters the downloader, whose replies
      // use the downloader speed.
      reply({kDownloadSwitch});
      m_hasFirmware = false;  // the flash is being rewritten from now on
      ForgetDownload();
      Enter(ModemState::kDownloader);
      return;
    default:
      refuse(kBadCommand);
  }
}

}  // namespace sim
