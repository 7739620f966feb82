// The modem's core: time, line speed, the state it is in, and everything it sends.
#include "sim/modem.h"

#include <algorithm>

#include "firmware_image/firmware_image.h"
#include "platform/test/virtual_clock.h"
#include "sim/split_mix.h"

namespace sim {
namespace {

// Generated once, on first use, and shared by every Modem built without a flash image.
const std::vector<std::uint8_t>& FactoryImage() {
  static const std::vector<std::uint8_t> image = fwimage::Generate(Modem::kFactoryVersion);
  return image;
}

}  // namespace

const char* ToString(ModemState state) {
  switch (state) {
    case ModemState::kAt:
      return "AT";
    case ModemState::kDm:
      return "DM";
    case ModemState::kDownloader:
      return "downloader";
    case ModemState::kBooting:
      return "booting";
    case ModemState::kGone:
      return "gone";
  }
  // Reached only for a value that matches none of the enumerators, for example one made by a cast.
  return "?";
}

const char* ToString(Event::Kind kind) {
  switch (kind) {
    case Event::Kind::kAtCommand:
      return "at_command";
    case Event::Kind::kAtReply:
      return "at_reply";
    case Event::Kind::kDmRequest:
      return "dm_request";
    case Event::Kind::kDmReply:
      return "dm_reply";
    case Event::Kind::kDlRequest:
      return "dl_request";
    case Event::Kind::kDlReply:
      return "dl_reply";
    case Event::Kind::kBadFrame:
      return "bad_frame";
    case Event::Kind::kDropped:
      return "dropped";
    case Event::Kind::kMode:
      return "mode";
    case Event::Kind::kReset:
      return "reset";
    case Event::Kind::kBooted:
      return "booted";
    case Event::Kind::kVanished:
      return "vanished";
  }
  return "?";
}

Modem::Modem(Settings settings)
    : m_settings(std::move(settings)),
      m_flash(kFlashSize, 0xFF),
      m_nv(NvStore::Original(m_settings.nvSeed)),
      m_originalNv(m_nv) {
  // With noSerial the serial stays empty; otherwise an explicit serial wins over the one derived
  // from the NV seed.
  if (!m_settings.noSerial) {
    m_serial = m_settings.serial.empty() ? DerivedSerial(m_settings.nvSeed) : m_settings.serial;
  }
  // The flash keeps its 0xFF fill and m_version stays empty, so the first boot-free state is the
  // downloader with no firmware.
  if (m_settings.startInDownloader) {
    m_hasFirmware = false;
    m_state = ModemState::kDownloader;
  } else {
    const auto& image = m_settings.flashImage.empty() ? FactoryImage() : m_settings.flashImage;
    // At most kFlashSize bytes are copied; a shorter image leaves the rest of the flash at 0xFF.
    std::copy_n(image.begin(), std::min(image.size(), m_flash.size()), m_flash.begin());
    m_version = fwimage::ReadVersion(m_flash.data(), m_flash.size());
  }
  m_fcsCorruptionsLeft = m_settings.faults.corruptFcsReplies;
  m_noiseState = m_settings.seed;
}

// Booting and gone give 0, which Receive never takes for the modem's speed because those states
// are checked first.
std::uint32_t Modem::Baud() const {
  switch (m_state) {
    case ModemState::kAt:
      return kAtBaud;
    case ModemState::kDm:
      return kDmBaud;
    case ModemState::kDownloader:
      return kDownloaderBaud;
    default:
      return 0;
  }
}

void Modem::KeepWireLog(bool keep) {
  m_wireLog = keep ? std::make_unique<WireLog>() : nullptr;
}

void Modem::Receive(std::uint64_t atUs, const std::uint8_t* data, std::size_t length,
                    std::uint32_t lineBaud) {
  // Advancing first lets a boot that ended before these bytes arrived finish, so the bytes meet
  // the state the modem is in by then.
  Advance(atUs);
  if (m_wireLog) m_wireLog->Feed(atUs, data, length, lineBaud);
  std::vector<std::uint8_t> dropped;
  const char* why = nullptr;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t byte = data[i];
    // Every dropped byte of one call goes into one kDropped event, whose reason is the last one
    // seen; a lineBaud of 0 (other framing) never matches a state's speed.
    if (m_state == ModemState::kGone || m_state == ModemState::kBooting ||
        m_settings.faults.silent || lineBaud != Baud()) {
      // A UART at the wrong rate sees garbage; a booting or absent modem sees nothing.
      why = m_state == ModemState::kGone      ? "gone"
            : m_state == ModemState::kBooting ? "booting"
            : m_settings.faults.silent        ? "silent"
                                              : "line speed";
      dropped.push_back(byte);
      continue;
    }
    if (m_state == ModemState::kAt) {
      AtByte(byte);
    } else {
      FrameByte(byte);
    }
  }
  // Echoed bytes are gathered during the loop and leave as one emission after it.
  FlushEcho();
  if (!dropped.empty()) {
    m_droppedBytes += dropped.size();
    Note(Event::Kind::kDropped, why, std::move(dropped));
  }
}

void Modem::Advance(std::uint64_t nowUs) {
  // Time never runs backwards: an earlier nowUs leaves the clock where it is.
  m_nowUs = std::max(m_nowUs, nowUs);
  if (m_state == ModemState::kBooting && m_nowUs >= m_bootEndUs) {
    // Each boot restores echo and verbose result codes.
    m_echo = true;
    m_verbose = true;
    if (m_hasFirmware) {
      m_version = fwimage::ReadVersion(m_flash.data(), m_flash.size());
      m_state = ModemState::kAt;
      Note(Event::Kind::kBooted, m_version);
    } else {
      // Without firmware the kBooted event carries an empty version, then the modem enters the
      // downloader.
      m_version.clear();
      Note(Event::Kind::kBooted, m_version);
      Enter(ModemState::kDownloader);
    }
  }
}

void Modem::PowerCycle(std::uint64_t atUs) {
  Advance(atUs);
  // Only output not yet taken by TakeOutput is lost; m_txFreeUs falls back to now so StartReset
  // times the boot from the power cut.
  m_output.clear();
  m_echoPending.clear();
  m_txFreeUs = m_nowUs;
  m_replyFault.reset();
  StartReset("power cycle", false);
}

bool Modem::NextEventUs(std::uint64_t& atUs) const {
  if (m_state != ModemState::kBooting) return false;
  atUs = m_bootEndUs;
  return true;
}

std::vector<Emission> Modem::TakeOutput() {
  std::vector<Emission> out;
  out.swap(m_output);
  return out;
}

// The top 53 bits of the draw give a uniform fraction below 1, so a byte is hit with probability
// p; the XOR mask is 1 to 255 and never 0, so a hit byte always changes (low byte 0xFF gives mask
// 1, 0xFE gives 0xFF).
std::uint8_t Modem::Noise(std::uint8_t byte) {
  const double p = m_settings.faults.noise;
  if (p <= 0.0) return byte;
  const std::uint64_t r = SplitMix(m_noiseState);
  if (static_cast<double>(r >> 11) * 0x1.0p-53 >= p) return byte;
  return static_cast<std::uint8_t>(byte ^ (1 + (r & 0xFF) % 255));
}

void Modem::Send(std::vector<std::uint8_t> bytes, std::uint32_t baud, std::uint64_t delayUs) {
  if (bytes.empty() || m_state == ModemState::kGone || m_settings.faults.silent) return;
  for (std::uint8_t& byte : bytes) byte = Noise(byte);
  // A reply never starts before the modem's previous bytes have left the line.
  std::uint64_t start = std::max(m_nowUs + delayUs, m_txFreeUs);
  const std::uint32_t gap = m_settings.faults.dripGapUs;
  if (gap == 0) {
    m_txFreeUs = start + platform::test::LineTimeUs(bytes.size(), baud);
    m_output.push_back(Emission{start, std::move(bytes), baud});
    return;
  }
  // With a drip gap each byte is its own emission; the next one starts a full gap later, or one
  // byte time later if the gap is shorter than that.
  for (std::uint8_t byte : bytes) {  // one byte at a time, far apart
    m_output.push_back(Emission{start, {byte}, baud});
    m_txFreeUs = start + platform::test::LineTimeUs(1, baud);
    start += std::max<std::uint64_t>(gap, platform::test::LineTimeUs(1, baud));
  }
}

void Modem::SendFrame(const std::vector<std::uint8_t>& packet, bool leadingFlag, std::uint32_t baud,
                      std::uint64_t delayUs, Event::Kind kind) {
  // The --corrupt-fcs counter is spent by each framed reply while it lasts, even when a reply
  // fault also strikes that reply.
  std::uint16_t fcsXor = 0;
  if (m_fcsCorruptionsLeft > 0) {
    --m_fcsCorruptionsLeft;
    fcsXor = 0x0101;
  }
  std::size_t length = packet.size();
  const char* note = fcsXor != 0 ? "FCS corrupted" : "";
  if (m_replyFault == ReplyFault::kBadFcs) {
    fcsXor = 0x0101;
    note = "FCS corrupted";
  } else if (m_replyFault == ReplyFault::kCutShort) {
    // Only the first half goes out, under an FCS computed over that half: a 7-byte packet sends 3
    // bytes.
    length /= 2;
    note = "cut short";
  }
  std::vector<std::uint8_t> sent(packet.begin(), packet.begin() + length);
  if (m_replyFault == ReplyFault::kNoEcho && !sent.empty()) {
    // The third byte is inverted, or the last one if the packet is shorter: a 2-byte packet has
    // byte 1 inverted.
    sent[std::min<std::size_t>(2, sent.size() - 1)] ^= 0xFF;
    note = "no echo";
  }
  // A reply fault strikes only the reply it was taken for.
  m_replyFault.reset();
  std::vector<std::uint8_t> frame;
  // Room for every byte being escaped into two, plus flags and FCS.
  frame.reserve(2 * length + 6);
  AppendFrame(frame, sent.data(), sent.size(), leadingFlag, fcsXor);
  // The event logs the packet as sent, before framing and noise, so a cut-short or inverted reply
  // shows its altered bytes.
  Note(kind, note, std::move(sent));
  Send(std::move(frame), baud, delayUs);
}

void Modem::Enter(ModemState state) {
  m_state = state;
  // Input half received in the old state is discarded so it cannot be read under the new state's
  // rules.
  m_deframer.Reset();
  m_line.clear();
  m_lineOverflow = false;
  Note(Event::Kind::kMode, ToString(state));
}

bool Modem::HasFirmware() const {
  if (m_hasFirmware) return true;
  return m_settings.bootAnyImage && !fwimage::ReadVersion(m_flash.data(), m_flash.size()).empty();
}

void Modem::StartReset(const char* cause, bool freshFirmware) {
  // Only with bootAnyImage can this change anything: a flash holding a version marker counts as
  // firmware, and if the downloader had erased it, the firmware is new and the NV items are reset
  // below.
  if (!m_hasFirmware && HasFirmware()) {
    // The boot code starts what the flash holds; written since the switch, it is new firmware.
    m_hasFirmware = true;
    freshFirmware = freshFirmware || m_flashErased;
  }
  ++m_resetCount;
  m_offline = false;
  m_unlocked = false;
  ForgetDownload();
  if (freshFirmware) m_nv = NvStore::FactoryDefaults();
  // The reply that announced the reset still goes out; the boot starts once it has.
  m_bootEndUs = std::max(m_txFreeUs, m_nowUs) + m_settings.bootUs;
  Note(Event::Kind::kReset, cause);
  Enter(ModemState::kBooting);
}

std::optional<ReplyFault> Modem::TakeReplyFault(std::uint8_t command) {
  // Rules are tried in the order given; the first one for this command with strikes left applies,
  // and a kAlways rule never runs out.
  for (ReplyFaultRule& rule : m_settings.faults.replyFaults) {
    if (rule.command != command || rule.times == 0) continue;
    if (rule.times != Faults::kAlways) --rule.times;  // spent once it has struck `times` times
    return rule.fault;
  }
  return std::nullopt;
}

bool Modem::VanishesAt(VanishPoint point) const {
  const Faults& f = m_settings.faults;
  if (f.vanish == point) return true;
  // block:K becomes a vanish at the next downloader request once K blocks have been answered;
  // block:0 therefore acts as download.
  return point == VanishPoint::kDownload && f.vanish == VanishPoint::kAfterBlock &&
         m_blocksAnswered >= f.vanishAfterBlocks;
}

void Modem::LineClosed() {
  // Only a download that had erased the flash counts as abandoned; closing the port before the
  // first block write changes nothing.
  if (m_state == ModemState::kDownloader && m_flashErased) m_downloadAbandoned = true;
}

void Modem::ForgetDownload() {
  m_flashErased = false;
  m_blockZeroWritten = false;
  m_downloadAbandoned = false;
  m_unwrittenBlocks.clear();
  m_blockAttempts.clear();
}

void Modem::Vanish() {
  Note(Event::Kind::kVanished, ToString(m_state));
  m_state = ModemState::kGone;
  // Clearing the fault makes a vanish strike once; a later power cycle brings the modem back for
  // good.
  m_settings.faults.vanish = VanishPoint::kNever;  // spent: powered up again, it stays
}

void Modem::Note(Event::Kind kind, std::string text, std::vector<std::uint8_t> bytes) {
  // Without an observer events are discarded.
  if (!m_observer) return;
  m_observer(Event{m_nowUs, kind, std::move(text), std::move(bytes)});
}

}  // namespace sim
