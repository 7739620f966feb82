// The virtual VKM-310 modem without a transport: bytes go in with the time their last byte
// arrived and the line speed they were sent at; what the modem sends comes out as chunks with
// the time each starts on the line and the speed it is sent at. Virtual or real time is the
// transport's business.
//
// Firmware in the flash. Every restart (a reset request, the download's closing request, the
// power cut and back) ends, after the boot time, in the firmware the flash holds, or in the
// boot downloader when it holds none. The flash holds firmware as the modem comes (its factory
// firmware, or Settings::flashImage); the switch to the boot downloader takes that away (the
// flash is being rewritten from then on), and only the closing request of a whole download
// gives it back. A download is whole when block 0 (the
// boot code and the version marker) was written and no block write the downloader heard was
// left unwritten (rejected or unanswered at its last attempt); a write it never heard leaves
// no trace, as it cannot know the image. A download whose loader went away (its port closed
// between two blocks) is not whole either: a closing request that comes later, from another
// program, restarts the modem into its downloader. So a download cut short (the modem gone,
// the loader ended, the block writes stopping, the closing request never coming) leaves a
// modem that restarts into its boot downloader, however often it restarts, until a whole
// download is closed.
//
// With Settings::bootAnyImage the boot code does not ask whether a download was whole: every
// restart starts whatever the flash holds that carries a version marker, even an image half
// written (block 0 is written first), and the boot downloader only when the flash holds none.
//
// The NV items live in a memory of their own: a download, a power cut and a restart into the
// downloader keep them; they fall back to the factory defaults when newly downloaded firmware
// first starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/hdlc_framer.h"
#include "sim/nv_store.h"
#include "sim/settings.h"
#include "sim/wire_log.h"

namespace sim {

enum class ModemState {
  kAt,          // AT commands at 115200 baud
  kDm,          // the diagnostic protocol at 38400 baud
  kDownloader,  // the boot downloader at 115200 baud: block writes and the closing request in
                // leading-flag frames, nothing else answered
  kBooting,     // silent until the boot time has passed
  kGone,        // dropped off the line for good
};
const char* ToString(ModemState state);

// Bytes the modem sends, starting on the line at `startUs`.
struct Emission {
  std::uint64_t startUs = 0;
  std::vector<std::uint8_t> bytes;
  std::uint32_t baud = 0;
};

// Something worth a line in a log.
struct Event {
  enum class Kind {
    kAtCommand,  // text: the command line as received
    kAtReply,    // bytes: the answer
    kDmRequest,  // bytes: the unframed request
    kDmReply,    // bytes: the unframed reply
    kDlRequest,  // a request to the boot downloader
    kDlReply,
    kBadFrame,  // a frame whose FCS did not check, dropped
    kDropped,   // text: why; bytes: what was dropped
    kMode,      // text: the state entered
    kReset,     // text: what caused it
    kBooted,    // text: the firmware version now running ("" with no firmware in the flash)
    kVanished,
  };
  std::uint64_t atUs = 0;
  Kind kind = Kind::kMode;
  std::string text;
  std::vector<std::uint8_t> bytes;
};
const char* ToString(Event::Kind kind);

class Modem {
 public:
  static constexpr std::uint32_t kAtBaud = 115200;
  static constexpr std::uint32_t kDmBaud = 38400;
  static constexpr std::uint32_t kDownloaderBaud = 115200;
  static constexpr std::size_t kFlashSize = 0x400000;
  static constexpr std::size_t kBlockSize = 512;
  static constexpr std::size_t kMaxAtLine = 200;
  // The firmware the modem comes with.
  static constexpr const char* kFactoryVersion = "TQZ0.2.9";

  explicit Modem(Settings settings = {});

  // --- Transport side ------------------------------------------------------------------
  // `length` bytes whose last arrived at `atUs`, sent by a port at `lineBaud` with 8 data bits,
  // no parity and one stop bit (0: at some other framing). Calls come in time order.
  void Receive(std::uint64_t atUs, const std::uint8_t* data, std::size_t length,
               std::uint32_t lineBaud);
  // Lets time pass up to `nowUs`: a boot that is due ends.
  void Advance(std::uint64_t nowUs);
  // When the modem will next act without input (the end of a boot); false when never.
  bool NextEventUs(std::uint64_t& atUs) const;
  // The power is cut at `atUs` and comes back: what was not yet sent is lost, the request being
  // received forgotten, and the modem restarts (also one that had dropped off the line; a
  // --vanish fault strikes once).
  void PowerCycle(std::uint64_t atUs);
  // The loader closed its end of the line: a download under way is cut short there.
  void LineClosed();
  // What the modem has sent since the last call, in line order.
  std::vector<Emission> TakeOutput();
  void SetObserver(std::function<void(const Event&)> observer) { m_observer = std::move(observer); }
  // Keeps a log of every request received from now on (tests; off by default, as it grows).
  void KeepWireLog(bool keep);
  const WireLog* GetWireLog() const { return m_wireLog.get(); }
  WireLog* GetWireLog() { return m_wireLog.get(); }

  // --- Inspection ----------------------------------------------------------------------
  ModemState State() const { return m_state; }
  // The line speed of the present state; 0 while booting or gone.
  std::uint32_t Baud() const;
  bool Echo() const { return m_echo; }
  bool Verbose() const { return m_verbose; }
  bool Offline() const { return m_offline; }
  bool Unlocked() const { return m_unlocked; }
  const std::vector<std::uint8_t>& Flash() const { return m_flash; }
  std::vector<std::uint8_t>& Flash() { return m_flash; }  // tests: a flash that differs
  // Whether the flash holds firmware that the next restart runs (see the top of this file).
  bool HasFirmware() const;
  // The version of the firmware running, read from the flash at the last boot; "" when the
  // modem started in its boot downloader.
  const std::string& FirmwareVersion() const { return m_version; }
  // The serial number it answers AT+GSN with; "" when it answers the error result code.
  const std::string& Serial() const { return m_serial; }
  NvStore& Nv() { return m_nv; }
  const NvStore& Nv() const { return m_nv; }
  const NvStore& OriginalNv() const { return m_originalNv; }
  int BlocksWritten() const { return m_blocksWritten; }
  int ResetCount() const { return m_resetCount; }
  const std::vector<std::string>& AtCommands() const { return m_atCommands; }
  std::size_t DroppedBytes() const { return m_droppedBytes; }
  Faults& GetFaults() { return m_settings.faults; }
  const Settings& GetSettings() const { return m_settings; }

 private:
  // The byte handlers of each state.
  void AtByte(std::uint8_t byte);
  void FrameByte(std::uint8_t byte);
  void HandleAtLine();
  void HandleDmPacket(const std::uint8_t* packet, std::size_t length);
  void HandleDownloaderPacket(const std::uint8_t* packet, std::size_t length);
  void HandleBlockWrite(const std::uint8_t* packet, std::size_t length);
  void NoteBlockHeard(const std::uint8_t* packet, std::size_t length);
  bool ApplyBasicCommands(const std::string& body);

  // Output. Every reply leaves `delayUs` after the request's last byte, once the line is free.
  void Send(std::vector<std::uint8_t> bytes, std::uint32_t baud, std::uint64_t delayUs);
  void SendAtResult(const std::string& info, bool ok);
  void SendFrame(const std::vector<std::uint8_t>& packet, bool leadingFlag, std::uint32_t baud,
                 std::uint64_t delayUs, Event::Kind kind);
  void FlushEcho();

  void Enter(ModemState state);
  // Resets once everything sent so far is on the line; `freshFirmware` after a whole download.
  void StartReset(const char* cause, bool freshFirmware);
  // Forgets the blocks of a download, for the next one to start afresh.
  void ForgetDownload();
  void Vanish();
  bool VanishesAt(VanishPoint point) const;
  void Note(Event::Kind kind, std::string text, std::vector<std::uint8_t> bytes = {});
  std::uint8_t Noise(std::uint8_t byte);
  // Whether a reply fault strikes this request; a rule counts down as it strikes.
  std::optional<ReplyFault> TakeReplyFault(std::uint8_t command);

  Settings m_settings;
  std::function<void(const Event&)> m_observer;
  std::uint64_t m_nowUs = 0;
  std::uint64_t m_txFreeUs = 0;  // when the line is free for the next byte the modem sends
  std::vector<Emission> m_output;

  ModemState m_state = ModemState::kAt;
  std::uint64_t m_bootEndUs = 0;
  bool m_echo = true;
  bool m_verbose = true;
  bool m_offline = false;
  bool m_unlocked = false;

  std::string m_line;  // the AT command being received
  bool m_lineOverflow = false;
  std::vector<std::uint8_t> m_echoPending;
  Deframer m_deframer;

  std::vector<std::uint8_t> m_flash;
  bool m_hasFirmware = true;
  bool m_flashErased = false;  // erased by the first block write since the downloader started
  // The download under way: whether block 0 was written, and the blocks heard but not written.
  bool m_blockZeroWritten = false;
  bool m_downloadAbandoned = false;  // its loader closed the line before the closing request
  std::set<std::uint32_t> m_unwrittenBlocks;
  std::string m_version;
  std::string m_serial;
  NvStore m_nv;
  NvStore m_originalNv;

  int m_blocksWritten = 0;
  int m_blocksAnswered = 0;
  std::map<std::uint32_t, int> m_blockAttempts;
  int m_resetCount = 0;
  int m_fcsCorruptionsLeft = 0;
  std::uint64_t m_noiseState = 0;
  std::size_t m_droppedBytes = 0;
  std::vector<std::string> m_atCommands;
  std::optional<ReplyFault> m_replyFault;  // strikes the reply being sent now
  std::unique_ptr<WireLog> m_wireLog;
};

}  // namespace sim
