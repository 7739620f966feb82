// What the virtual modem is told before it starts: its timing, its service programming code and
// the ways it is asked to misbehave.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/nv_store.h"
#include "sim/serial_number.h"

namespace sim {

// Where the modem drops off the line.
enum class VanishPoint {
  kNever,
  kAt,          // at the first AT command
  kDm,          // at the first DM request
  kDownload,    // at the first request to the boot downloader
  kAfterBlock,  // once `vanishAfterBlocks` block writes have been answered
};

// How a faulty block write is answered.
enum class BlockFault {
  kNone,
  kReject,  // answered 11 01
  kSilent,  // not answered
};

// How the reply to a request goes wrong.
enum class ReplyFault {
  kSilent,    // the request is not heard: nothing is done and nothing answered
  kBadFcs,    // carried out, answered with a wrong FCS
  kNoEcho,    // carried out, answered under a good FCS with a reply of the same length that
              // does not echo the request (its third byte inverted, or its last when shorter)
  kRefused,   // not carried out, answered under a good FCS with 13 and the request in DM, or
              // the NAK 03 00 02 in the downloader
  kCutShort,  // carried out, answered with the first half of the reply under a good FCS
};

// A reply fault for the requests whose first byte is `command`: the next `times` of them, or
// every one (Faults::kAlways).
struct ReplyFaultRule {
  std::uint8_t command = 0;
  ReplyFault fault = ReplyFault::kSilent;
  int times = -1;
};

struct Faults {
  static constexpr int kAlways = -1;

  bool silent = false;                 // answers nothing at all
  std::uint32_t dripGapUs = 0;         // non-zero: one byte per chunk, this far apart
  bool wrongSpcReply = false;          // answers every SPC request 41 00
  std::set<std::uint16_t> badNvItems;  // NV items answered with a non-zero status
  BlockFault blockFault = BlockFault::kNone;
  std::set<std::uint32_t> faultyBlocks;  // block indices (address / 512)
  int blockFaultAttempts = kAlways;      // the first k attempts of each, or every attempt
  int corruptFcsReplies = 0;             // the first N framed replies carry a wrong FCS
  bool closingUnanswered = false;        // the downloader's closing request gets no answer
  double noise = 0.0;                    // probability that a byte sent is corrupted
  VanishPoint vanish = VanishPoint::kNever;
  int vanishAfterBlocks = 0;
  std::vector<ReplyFaultRule> replyFaults;  // the first unspent rule for a command applies
};

struct Settings {
  std::uint64_t bootUs = 5'000'000;              // silence after a reset
  std::string spc = "000000";                    // six ASCII digits
  std::uint64_t seed = 1;                        // for the line noise
  std::uint64_t nvSeed = NvStore::kDefaultSeed;  // the modem's own NV items (NvStore::Original)
  // The flash erased, as a download cut short leaves it: the modem starts in its boot
  // downloader. Its NV items are its own all the same: they live apart from the flash.
  bool startInDownloader = false;
  // What the flash holds at the start, as a finished download leaves it (the modem reports its
  // version); empty: the firmware the modem comes with. The NV items are its own all the same.
  std::vector<std::uint8_t> flashImage;
  // The boot code starts whatever the flash holds, even an image half written: after a
  // download cut short the modem comes back in its AT state with the version in its flash
  // (block 0, written first). Without it, such a flash restarts into the boot downloader.
  bool bootAnyImage = false;
  std::string serial;  // answered to AT+GSN; "": DerivedSerial(nvSeed)
  SerialForm serialForm = SerialForm::kPlain;
  bool noSerial = false;               // AT+GSN answered with the error result code
  std::uint64_t processingUs = 1'000;  // from a request's last byte to its reply
  std::uint64_t flashWriteUs = 2'000;  // the same for a block write
  Faults faults;
};

}  // namespace sim
