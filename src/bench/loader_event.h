// One line of the loader's JSON-lines events (schema 1), decoded. Every line comes from a
// child process and is untrusted: a line that is not one JSON object of schema 1 with the
// fields of its kind, each of its type and in its range, is garbage; every text is cut to
// kMaxEventText printable characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

// The longest line taken from a loader; a longer one is garbage.
constexpr std::size_t kMaxEventLine = 4096;
// The longest text kept from an event.
constexpr std::size_t kMaxEventText = 120;

enum class EventKind {
  kGarbage,   // not an event of schema 1, or a known kind with a field missing or wrong
  kOther,     // a sound event of a kind the bench has no use for (or does not know yet)
  kDialog,    // dialog: `dialog` ("disclaimer", "main", ...)
  kStatus,    // status: `text`
  kSteps,     // steps: `text` holds the marks
  kProgress,  // progress: `percent`
  kFound,     // found: `port`, `device`, `version`, `serial`, `carried`, `current`; or from
              // the recovery `port`, `mode`, `serial`
  kResult,    // result: `exit`, `text` (its status)
};

struct LoaderEvent {
  EventKind kind = EventKind::kGarbage;
  std::string dialog;
  std::string text;
  int percent = 0;
  int exit = 0;
  int port = 0;
  std::string device;  // "" for null
  std::string version;
  std::string serial;  // "" for null
  std::string carried;
  bool current = false;
  std::string mode;  // the recovery's "downloader", "dm", "at"; "" for null
};

LoaderEvent DecodeEvent(std::string_view line);

// A text as the bench keeps it: at most `bound` characters, each printable ASCII ('?' for any
// other byte).
std::string Printable(std::string_view text, std::size_t bound = kMaxEventText);

}  // namespace bench
