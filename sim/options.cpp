#include "sim/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>

namespace sim {

const char kUsage[] =
    "Usage: vkm310-modem-sim --comdir DIR --port N [options]\n"
    "\n"
    "The virtual VKM-310 modem on a pseudo-terminal. Creates DIR/COMN as a link to the\n"
    "pseudo-terminal, answers there as the modem does (AT commands at 115200 baud, the DM\n"
    "protocol at 38400, the boot downloader at 115200), logs every exchange to stdout and, on\n"
    "SIGINT or SIGTERM, prints a summary, removes the link and exits 0.\n"
    "\n"
    "  --comdir DIR            folder for the COMN link (as VKM310_COMDIR for the loader)\n"
    "  --port N                port number N of the link DIR/COMN (1 to 255)\n"
    "  --boot-ms MS            silence after a reset, in ms (default 5000); longer than the\n"
    "                          loader's 15 s wait makes the modem miss it\n"
    "  --spc CODE              service programming code, six digits (default 000000)\n"
    "  --seed N                seed of the line noise (default 1)\n"
    "  --no-pacing             send replies at once instead of at the line rate\n"
    "  --log-json FILE         also write the log to FILE as JSON lines\n"
    "  --expect-image FILE     the summary tells whether the flash now holds FILE\n"
    "  --help                  this text\n"
    "\n"
    "Faults:\n"
    "  --silent                answer nothing at all\n"
    "  --drip-ms MS            send one byte at a time, MS ms apart\n"
    "  --wrong-spc             answer every SPC unlock 41 00\n"
    "  --bad-nv LIST           NV items (hex, e.g. 6B,1CB) answered with a non-zero status\n"
    "  --reject-blocks LIST    block writes to these blocks (index = address / 512, e.g.\n"
    "                          3,10-12) are answered 11 01\n"
    "  --drop-blocks LIST      block writes to these blocks are not answered\n"
    "  --block-fault-attempts K  reject or drop only the first K attempts of each block\n"
    "                          (default: every attempt)\n"
    "  --corrupt-fcs N         the first N framed replies carry a wrong FCS\n"
    "  --no-close-reply        do not answer the download's closing request\n"
    "  --noise P               corrupt each byte sent with probability P (0 to 1)\n"
    "  --vanish WHERE          drop off the line: at (first AT command), dm (first DM\n"
    "                          request), download (first downloader request), block:K (after\n"
    "                          K blocks written)\n"
    "  --reply-fault KIND:CMD[:K]  the replies to requests whose first byte is CMD (hex) go\n"
    "                          wrong, the next K of them (default: every one); KIND is\n"
    "                          silent (not heard), bad-fcs, no-echo (its third byte\n"
    "                          inverted), refused (13 and the request, or the downloader's\n"
    "                          NAK) or cut-short (first half of the reply under a good FCS);\n"
    "                          may be given several times\n"
    "  --refuse-nv-writes K    refuse the next K NV writes (as --reply-fault refused:27:K)\n";

namespace {

bool ToNumber(const std::string& text, long long low, long long high, long long& value,
              int base = 10) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text.c_str(), &end, base);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// "3,10-12" -> {3, 10, 11, 12}; numbers in `base`.
template <typename T>
bool ToSet(const std::string& text, long long high, int base, std::set<T>& out) {
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string part = text.substr(at, comma - at);
    const std::size_t dash = part.find('-');
    long long first = 0;
    long long last = 0;
    if (dash == std::string::npos) {
      if (!ToNumber(part, 0, high, first, base)) return false;
      last = first;
    } else if (!ToNumber(part.substr(0, dash), 0, high, first, base) ||
               !ToNumber(part.substr(dash + 1), first, high, last, base) || last - first > 8192) {
      return false;
    }
    for (long long v = first; v <= last; ++v) out.insert(static_cast<T>(v));
    at = comma + 1;
  }
  return !out.empty();
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, ProgramOptions& options,
                  std::string& error) {
  Settings& s = options.settings;
  Faults& f = s.faults;
  using Handler = std::function<bool(const std::string&)>;
  // Flags with a value.
  const std::map<std::string, Handler> valued = {
      {"--comdir",
       [&](const std::string& v) {
         options.comdir = v;
         return !v.empty();
       }},
      {"--port",
       [&](const std::string& v) {
         long long n = 0;
         if (!ToNumber(v, 1, 255, n)) return false;
         options.port = static_cast<int>(n);
         return true;
       }},
      {"--boot-ms",
       [&](const std::string& v) {
         long long n = 0;
         if (!ToNumber(v, 0, 3'600'000, n)) return false;
         s.bootUs = static_cast<std::uint64_t>(n) * 1000;
         return true;
       }},
      {"--spc",
       [&](const std::string& v) {
         if (v.size() != 6 || v.find_first_not_of("0123456789") != std::string::npos) {
           return false;
         }
         s.spc = v;
         return true;
       }},
      {"--seed",
       [&](const std::string& v) {
         long long n = 0;
         if (!ToNumber(v, 0, INT64_MAX, n)) return false;
         s.seed = static_cast<std::uint64_t>(n);
         return true;
       }},
      {"--log-json",
       [&](const std::string& v) {
         options.logJson = v;
         return !v.empty();
       }},
      {"--expect-image",
       [&](const std::string& v) {
         options.expectImage = v;
         return !v.empty();
       }},
      {"--drip-ms",
       [&](const std::string& v) {
         long long n = 0;
         if (!ToNumber(v, 1, 10'000, n)) return false;
         f.dripGapUs = static_cast<std::uint32_t>(n * 1000);
         return true;
       }},
      {"--bad-nv", [&](const std::string& v) { return ToSet(v, 0xFFFF, 16, f.badNvItems); }},
      {"--reject-blocks",
       [&](const std::string& v) {
         f.blockFault = BlockFault::kReject;
         return ToSet(v, 0xFFFFFFFF, 10, f.faultyBlocks);
       }},
      {"--drop-blocks",
       [&](const std::string& v) {
         f.blockFault = BlockFault::kSilent;
         return ToSet(v, 0xFFFFFFFF, 10, f.faultyBlocks);
       }},
      {"--block-fault-attempts",
       [&](const std::string& v) {
         long long n = 0;
         if (!ToNumber(v, 1, 1'000'000, n)) return false;
         f.blockFaultAttempts = static_cast<int>(n);
         return true;
       }},
      {"--corrupt-fcs",
       [&](const std::string& v) {
         long long n = 0;
         if (!ToNumber(v, 0, 1'000'000'000, n)) return false;
         f.corruptFcsReplies = static_cast<int>(n);
         return true;
       }},
      {"--noise",
       [&](const std::string& v) {
         char* end = nullptr;
         const double p = std::strtod(v.c_str(), &end);
         if (v.empty() || *end != '\0' || !(p >= 0.0 && p <= 1.0)) return false;
         f.noise = p;
         return true;
       }},
      {"--vanish",
       [&](const std::string& v) {
         long long k = 0;
         if (v == "at") {
           f.vanish = VanishPoint::kAt;
         } else if (v == "dm") {
           f.vanish = VanishPoint::kDm;
         } else if (v == "download") {
           f.vanish = VanishPoint::kDownload;
         } else if (v.rfind("block:", 0) == 0 && ToNumber(v.substr(6), 0, 8192, k)) {
           f.vanish = VanishPoint::kAfterBlock;
           f.vanishAfterBlocks = static_cast<int>(k);
         } else {
           return false;
         }
         return true;
       }},
      {"--reply-fault",
       [&](const std::string& v) {
         static const std::map<std::string, ReplyFault> kinds = {
             {"silent", ReplyFault::kSilent},
             {"bad-fcs", ReplyFault::kBadFcs},
             {"no-echo", ReplyFault::kNoEcho},
             {"refused", ReplyFault::kRefused},
             {"cut-short", ReplyFault::kCutShort}};
         const std::size_t colon = v.find(':');
         if (colon == std::string::npos) return false;
         const auto kind = kinds.find(v.substr(0, colon));
         if (kind == kinds.end()) return false;
         const std::string rest = v.substr(colon + 1);
         const std::size_t second = rest.find(':');
         long long command = 0;
         long long times = Faults::kAlways;
         if (!ToNumber(rest.substr(0, second), 0, 0xFF, command, 16)) return false;
         if (second != std::string::npos &&
             !ToNumber(rest.substr(second + 1), 1, 1'000'000, times)) {
           return false;
         }
         f.replyFaults.push_back(ReplyFaultRule{static_cast<std::uint8_t>(command), kind->second,
                                                static_cast<int>(times)});
         return true;
       }},
      {"--refuse-nv-writes",
       [&](const std::string& v) {
         long long n = 0;
         if (!ToNumber(v, 1, 1'000'000, n)) return false;
         f.replyFaults.push_back(ReplyFaultRule{0x27, ReplyFault::kRefused, static_cast<int>(n)});
         return true;
       }},
  };
  // Switches.
  const std::map<std::string, std::function<void()>> switches = {
      {"--help", [&] { options.help = true; }},
      {"--no-pacing", [&] { options.pacing = false; }},
      {"--silent", [&] { f.silent = true; }},
      {"--wrong-spc", [&] { f.wrongSpcReply = true; }},
      {"--no-close-reply", [&] { f.closingUnanswered = true; }},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool inlineValue = false;
    if (const std::size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (auto it = switches.find(name); it != switches.end() && !inlineValue) {
      it->second();
      continue;
    }
    auto it = valued.find(name);
    if (it == valued.end()) {
      error = "unknown option " + args[i];
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (!it->second(value)) {
      error = "bad value for " + name + ": " + value;
      return false;
    }
  }
  if (options.help) return true;
  if (options.comdir.empty() || options.port == 0) {
    error = "--comdir and --port are required";
    return false;
  }
  return true;
}

}  // namespace sim
