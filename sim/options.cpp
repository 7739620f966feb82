/*
 * Turns the vkm310-modem-sim command line into ProgramOptions through CLI11. DescribeCommandLine
 * builds two tables of flags, general options and faults, each holding a Take callback that writes
 * straight into the options, and registers every flag to run its callback as it is parsed, so
 * flags apply in the order given. ParseOptions feeds CLI11 the reversed argument list from
 * Cli11Arguments, turns any exception into an error message, then checks that required flags were
 * given and that conflicting ones were not. Usage builds the same app on throwaway options and
 * renders it through HelpFormatter.
 */
#include "sim/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include <CLI/CLI.hpp>

namespace sim {
namespace {

// Empty text, trailing characters, overflow (errno set by strtoll) and values outside low to high
// are refused. With base 16, strtoll also takes a 0x prefix, so "6B" and "0x6B" give the same
// number.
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
  // The loop runs while at equals the size, so an empty part after a final comma is parsed and
  // refused: "3," fails, and so does an empty text.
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
    // Values repeated across parts or across calls merge in the set, and the set keeps what
    // earlier calls added.
    for (long long v = first; v <= last; ++v) out.insert(static_cast<T>(v));
    at = comma + 1;
  }
  return !out.empty();
}

// "0.25" -> 0.25; a probability, 0 to 1.
bool ToProbability(const std::string& text, double& p) {
  char* end = nullptr;
  p = std::strtod(text.c_str(), &end);
  // A NaN parsed by strtod fails both comparisons and is refused.
  return !text.empty() && *end == '\0' && p >= 0.0 && p <= 1.0;
}

// "at", "dm", "download" or "block:K".
bool ToVanish(const std::string& text, Faults& f) {
  static const std::map<std::string, VanishPoint> kPoints = {
      {"at", VanishPoint::kAt}, {"dm", VanishPoint::kDm}, {"download", VanishPoint::kDownload}};
  if (const auto point = kPoints.find(text); point != kPoints.end()) {
    f.vanish = point->second;
    return true;
  }
  long long blocks = 0;
  // The rfind at position 0 is a prefix test; K runs from 0 to 8192, "block:7" giving kAfterBlock
  // with 7.
  if (text.rfind("block:", 0) != 0 || !ToNumber(text.substr(6), 0, 8192, blocks)) return false;
  f.vanish = VanishPoint::kAfterBlock;
  f.vanishAfterBlocks = static_cast<int>(blocks);
  return true;
}

// "KIND:CMD[:K]", CMD in hex: "cut-short:26:2", "silent:0A".
bool ToReplyFaultRule(const std::string& text, ReplyFaultRule& rule) {
  static const std::map<std::string, ReplyFault> kKinds = {{"silent", ReplyFault::kSilent},
                                                           {"bad-fcs", ReplyFault::kBadFcs},
                                                           {"no-echo", ReplyFault::kNoEcho},
                                                           {"refused", ReplyFault::kRefused},
                                                           {"cut-short", ReplyFault::kCutShort}};
  // "cut-short:26:2" splits into kind "cut-short" and rest "26:2"; the rest gives command 0x26 and
  // 2 strikes, while "silent:0A" keeps kAlways.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const auto kind = kKinds.find(text.substr(0, colon));
  if (kind == kKinds.end()) return false;
  const std::string rest = text.substr(colon + 1);
  const std::size_t second = rest.find(':');
  long long command = 0;
  long long times = Faults::kAlways;
  // With no second colon, substr up to npos takes the whole rest as the command.
  if (!ToNumber(rest.substr(0, second), 0, 0xFF, command, 16)) return false;
  // A given count must be at least 1; only an absent count means every reply.
  if (second != std::string::npos && !ToNumber(rest.substr(second + 1), 1, 1'000'000, times)) {
    return false;
  }
  rule = ReplyFaultRule{static_cast<std::uint8_t>(command), kind->second, static_cast<int>(times)};
  return true;
}

// Takes a flag's value into the options; false when the value is not one the flag accepts. A
// switch is handed an empty value.
using Take = std::function<bool(const std::string&)>;

// One row of a flag table: its name, the value's name in --help (nullptr for a switch), its help
// text and the callback that stores its value.
struct Flag {
  const char* name;
  const char* value;  // the value's name in --help; nullptr for a switch
  const char* text;
  Take take;
};

constexpr std::size_t kHelpWidth = 96;   // columns of the --help text
constexpr std::size_t kFlagColumn = 30;  // where the flags' descriptions start

// `text` broken at its spaces into lines of at most `width` columns; a longer word stands alone.
std::string Wrap(const std::string& text, std::size_t width) {
  // Runs of spaces give empty words, which are skipped. With width 10, "aaa bbb cccc" gives "aaa
  // bbb" (7 columns); 7 + 1 + 4 = 12 exceeds 10, so "cccc" starts a new line. A word longer than
  // the width lands at column 0 and is written whole.
  std::string out;
  std::size_t column = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::size_t length = end - at;
    if (length > 0) {
      if (column > 0 && column + 1 + length > width) {
        out += '\n';
        column = 0;
      } else if (column > 0) {
        out += ' ';
        ++column;
      }
      out.append(text, at, length);
      column += length;
    }
    at = end + 1;
  }
  return out;
}

// The usage line, the program's description, then each group of flags under its heading, the
// descriptions wrapped beside the flags.
class HelpFormatter : public CLI::Formatter {
 public:
  // Flag names take kFlagColumn columns, and their descriptions start after them.
  HelpFormatter() { column_width(kFlagColumn); }

  std::string make_usage(const CLI::App*, std::string name) const override {
    return "Usage: " + name + " --comdir DIR --port N [options]\n";
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    // Descriptions are wrapped to the 66 columns left beside the flag column.
    return Wrap(option->get_description(), kHelpWidth - kFlagColumn);
  }

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
    // The usage line and the description wrapped to the full help width, then one section per
    // group.
    std::string out =
        make_usage(app, name) + "\n" + Wrap(app->get_description(), kHelpWidth) + "\n";
    for (const std::string& group : app->get_groups()) {
      // Each section lists only the options of its own group.
      out += make_group(group, false, app->get_options([&group](const CLI::Option* option) {
        return option->get_group() == group;
      }));
    }
    return out;
  }
};

// Every flag of the command line, bound to `options`. Each flag takes effect when it is read, in
// the order given: a later value replaces an earlier one, lists add up and reply fault rules keep
// the order they were given in.
void DescribeCommandLine(CLI::App& app, ProgramOptions& options) {
  Settings& s = options.settings;
  Faults& f = s.faults;
  app.name("vkm310-modem-sim");
  app.description(
      "The virtual VKM-310 modem on a pseudo-terminal. Creates DIR/COMN as a link to the "
      "pseudo-terminal, answers there as the modem does (AT commands at 115200 baud, the DM "
      "protocol at 38400, the boot downloader at 115200), logs every exchange to stdout and, on "
      "SIGINT, SIGTERM or SIGHUP, prints a summary, removes the link and exits 0. SIGUSR1 cuts "
      "the modem's power and brings it back. A flash left without firmware by a download cut "
      "short makes the modem start in its boot downloader, unless --boot-any-image is given.");
  app.formatter(std::make_shared<HelpFormatter>());
  // Called with no arguments it removes CLI11's own help flag, so --help is the table entry below,
  // which only sets options.help and raises no help exception.
  app.set_help_flag();  // --help only sets options.help: the caller prints Usage()

  // Bounds are checked on the number as typed, then it is scaled and cast to the field's type:
  // --boot-ms 2500 stores 2500000 in bootUs.
  const auto number = [](auto& field, long long low, long long high, long long scale = 1) {
    return [&field, low, high, scale](const std::string& v) {
      long long n = 0;
      if (!ToNumber(v, low, high, n)) return false;
      field = static_cast<std::remove_reference_t<decltype(field)>>(n * scale);
      return true;
    };
  };
  // An empty value is refused, though it is stored before the check.
  const auto text = [](std::string& field) {
    return [&field](const std::string& v) {
      field = v;
      return !v.empty();
    };
  };
  // A switch ignores its (empty) value and stores the fixed one.
  const auto set = [](bool& field, bool value) {
    return [&field, value](const std::string&) {
      field = value;
      return true;
    };
  };
  // --reject-blocks and --drop-blocks add to one block set and share one blockFault, so the flag
  // given last decides for every listed block: "--reject-blocks 3 --drop-blocks 5" drops both 3
  // and 5.
  const auto blocks = [&f](BlockFault fault) {
    return [&f, fault](const std::string& v) {
      f.blockFault = fault;
      return ToSet(v, 0xFFFFFFFF, 10, f.faultyBlocks);
    };
  };

  const std::vector<Flag> general = {
      {"--comdir", "DIR", "folder for the COMN link (as VKM310_COMDIR for the loader)",
       text(options.comdir)},
      {"--port", "N", "port number N of the link DIR/COMN (1 to 255)",
       number(options.port, 1, 255)},
      {"--boot-ms", "MS",
       "silence after a reset, in ms (0 to 3600000, default 5000); longer than the loader's 15 s "
       "wait makes the modem miss it",
       number(s.bootUs, 0, 3'600'000, 1000)},
      {"--spc", "CODE", "service programming code, six digits (default 000000)",
       [&s](const std::string& v) {
         // Exactly six characters, each a decimal digit.
         if (v.size() != 6 || v.find_first_not_of("0123456789") != std::string::npos) {
           return false;
         }
         s.spc = v;
         return true;
       }},
      {"--seed", "N", "seed of the line noise (default 1)", number(s.seed, 0, INT64_MAX)},
      {"--nv-seed", "N",
       "seed of the modem's own NV items: each seed gives the same items other content (default "
       "1)",
       number(s.nvSeed, 0, INT64_MAX)},
      {"--serial", "TEXT",
       "the serial number AT+GSN answers with, 1 to 64 printable ASCII characters (default: 11 "
       "hex digits made from --nv-seed, so that modems with other seeds differ)",
       [&s](const std::string& v) {
         // Printable ASCII runs from 0x20 to 0x7E, so a space is allowed.
         const bool printable = std::all_of(v.begin(), v.end(), [](char c) {
           return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
         });
         if (v.empty() || v.size() > 64 || !printable) return false;
         s.serial = v;
         // Flags apply in order, so --serial after --no-serial restores the serial, and
         // --no-serial after --serial hides it.
         s.noSerial = false;
         return true;
       }},
      {"--serial-form", "FORM",
       "how the answer to AT+GSN prints the serial: plain (12345678901, the default), label "
       "(+GSN: 12345678901) or hex (0x12345678901)",
       [&s](const std::string& v) {
         static const std::map<std::string, SerialForm> kForms = {{"plain", SerialForm::kPlain},
                                                                  {"label", SerialForm::kLabel},
                                                                  {"hex", SerialForm::kHex}};
         // Only the exact names plain, label and hex are accepted.
         const auto form = kForms.find(v);
         if (form == kForms.end()) return false;
         s.serialForm = form->second;
         return true;
       }},
      {"--no-serial", nullptr,
       "tell no serial number: AT+GSN is answered with the error result code",
       set(s.noSerial, true)},
      {"--start-in-downloader", nullptr,
       "start with no firmware in the flash, as a download cut short leaves it: in the boot "
       "downloader, the NV items kept",
       set(s.startInDownloader, true)},
      {"--flash-image", "FILE",
       "start with FILE in the flash, as a finished download leaves it: the modem reports the "
       "version in FILE, its NV items its own (FILE holds a version marker and fits the flash)",
       text(options.flashImage)},
      {"--boot-any-image", nullptr,
       "the boot code starts whatever the flash holds, even an image half written by a download "
       "cut short: the modem comes back in its AT state and reports the version in its flash "
       "(default: such a flash restarts into the boot downloader)",
       set(s.bootAnyImage, true)},
      {"--no-pacing", nullptr, "send replies at once instead of at the line rate",
       set(options.pacing, false)},
      {"--log-json", "FILE", "also write the log to FILE as JSON lines", text(options.logJson)},
      {"--expect-image", "FILE", "the summary tells whether the flash now holds FILE",
       text(options.expectImage)},
      {"--help", nullptr, "this text", set(options.help, true)},
  };
  const std::vector<Flag> faults = {
      {"--silent", nullptr, "answer nothing at all", set(f.silent, true)},
      {"--drip-ms", "MS", "send one byte at a time, MS ms apart (1 to 10000)",
       number(f.dripGapUs, 1, 10'000, 1000)},
      {"--wrong-spc", nullptr, "answer every SPC unlock 41 00", set(f.wrongSpcReply, true)},
      {"--bad-nv", "LIST", "NV items (hex, e.g. 6B,1CB or 1C0-1CB) answered with a non-zero status",
       [&f](const std::string& v) { return ToSet(v, 0xFFFF, 16, f.badNvItems); }},
      {"--reject-blocks", "LIST",
       "block writes to these blocks (index = address / 512, e.g. 3,10-12) are answered 11 01",
       blocks(BlockFault::kReject)},
      {"--drop-blocks", "LIST", "block writes to these blocks are not answered",
       blocks(BlockFault::kSilent)},
      {"--block-fault-attempts", "K",
       "reject or drop only the first K attempts of each block (default: every attempt)",
       number(f.blockFaultAttempts, 1, 1'000'000)},
      {"--corrupt-fcs", "N", "the first N framed replies carry a wrong FCS",
       number(f.corruptFcsReplies, 0, 1'000'000'000)},
      {"--no-close-reply", nullptr, "do not answer the download's closing request",
       set(f.closingUnanswered, true)},
      {"--noise", "P", "corrupt each byte sent with probability P (0 to 1)",
       [&f](const std::string& v) { return ToProbability(v, f.noise); }},
      {"--vanish", "WHERE",
       "drop off the line: at (first AT command), dm (first DM request), download (first "
       "downloader request), block:K (after K blocks written)",
       [&f](const std::string& v) { return ToVanish(v, f); }},
      {"--reply-fault", "KIND:CMD[:K]",
       "the replies to requests whose first byte is CMD (hex) go wrong, the next K of them "
       "(default: every one); KIND is silent (not heard), bad-fcs, no-echo (its third byte "
       "inverted), refused (13 and the request, or the downloader's NAK) or cut-short (first half "
       "of the reply under a good FCS); may be given several times, the first unspent rule for a "
       "command applies",
       [&f](const std::string& v) {
         ReplyFaultRule rule;
         if (!ToReplyFaultRule(v, rule)) return false;
         f.replyFaults.push_back(rule);
         return true;
       }},
      {"--refuse-nv-writes", "K", "refuse the next K NV writes (as --reply-fault refused:27:K)",
       [&f](const std::string& v) {
         long long n = 0;
         if (!ToNumber(v, 1, 1'000'000, n)) return false;
         // Adds the same rule as --reply-fault refused:27:K, after any rules given before it.
         f.replyFaults.push_back(ReplyFaultRule{0x27, ReplyFault::kRefused, static_cast<int>(n)});
         return true;
       }},
  };

  // The group names become the section headings of --help, general options first.
  for (const auto& [group, flags] :
       {std::pair{"Options", &general}, std::pair{"Faults", &faults}}) {
    for (const Flag& flag : *flags) {
      const std::string name = flag.name;
      CLI::Option* option = nullptr;
      if (flag.value == nullptr) {
        // A switch takes no value: "--silent=1" is refused, as is every value but "true".
        option = app.add_flag_callback(
            name, [take = flag.take] { take({}); }, flag.text);
        // A switch given a value, as in --silent=1, is refused by CLI11 instead of being read as
        // true or false.
        option->disable_flag_override();
      } else {
        option = app.add_option(
            name,
            [name, take = flag.take](const CLI::results_t& values) {
              // Exactly one value is expected; a Take that refuses its value aborts the parse with
              // the flag's name and the value in the message.
              if (values.size() != 1 || !take(values.front())) {
                throw CLI::ValidationError("bad value for " + name + ": " +
                                           (values.empty() ? "" : values.front()));
              }
              return true;
            },
            flag.text);
        option->type_name(flag.value);
      }
      // Run the flag's handler as soon as the flag is read, each time it is given.
      option->group(group)->trigger_on_parse();
    }
  }
}

// The arguments as CLI11 takes them, last first. "--flag=" with nothing after the '=' is
// refused here: CLI11 would take the next argument as its value ("--log-json= --silent" would
// log to a file named --silent) or read it as the bare switch.
std::vector<std::string> Cli11Arguments(const std::vector<std::string>& args) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  for (const std::string& arg : reversed) {
    // A string of more than three characters that starts with "--" and whose first '=' is its last
    // character is refused: "--log-json=" fails, "--x=a=" passes because its first '=' is not
    // last.
    if (arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.find('=') == arg.size() - 1) {
      throw CLI::ValidationError(arg + " has no value after the '='");
    }
  }
  return reversed;
}

}  // namespace

std::string Usage() {
  // The callbacks never run here, so the options they are bound to are thrown away.
  ProgramOptions unused;
  CLI::App app;
  DescribeCommandLine(app, unused);
  return app.help();
}

bool ParseOptions(const std::vector<std::string>& args, ProgramOptions& options,
                  std::string& error) {
  try {
    CLI::App app;
    DescribeCommandLine(app, options);
    app.parse(Cli11Arguments(args));
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // With --help the required-flag checks are skipped so help can be shown without --comdir and
  // --port.
  if (options.help) return true;
  // A port of 0 cannot come from --port, which accepts only 1 to 255.
  if (options.comdir.empty() || options.port == 0) {
    error = "--comdir and --port are required";
    return false;
  }
  // Both flags set what the flash holds at start, so they cannot be given together.
  if (!options.flashImage.empty() && options.settings.startInDownloader) {
    error = "--flash-image and --start-in-downloader exclude each other";
    return false;
  }
  return true;
}

}  // namespace sim
