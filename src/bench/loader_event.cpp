/*
 * Decodes one untrusted event line into a LoaderEvent. DecodeEvent bounds the length and parses
 * the JSON without exceptions. Decode then checks the schema and the event kind and pulls each
 * field through Text, TextOrNull and Integer, and every text passes through Printable. Any failure
 * yields a default event of kind kGarbage.
 */
#include "bench/loader_event.h"

#include <nlohmann/json.hpp>

namespace bench {
namespace {

using nlohmann::json;

// Succeeds only for a string field; a missing, numeric or null field fails and leaves out
// untouched.
bool Text(const json& object, const char* name, std::string& out) {
  const auto field = object.find(name);
  if (field == object.end() || !field->is_string()) return false;
  out = Printable(field->get_ref<const std::string&>());
  return true;
}

// A text or null (null: "").
bool TextOrNull(const json& object, const char* name, std::string& out) {
  const auto field = object.find(name);
  if (field != object.end() && field->is_null()) {
    out.clear();
    return true;
  }
  return Text(object, name, out);
}

// Requires a JSON integer inside [low, high], read as long long before the range check so that
// values beyond int are rejected, not narrowed; e.g. port 1000 fails 1..999.
bool Integer(const json& object, const char* name, int low, int high, int& out) {
  const auto field = object.find(name);
  if (field == object.end() || !field->is_number_integer()) return false;
  const long long value = field->get<long long>();
  if (value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

// Fields are written into e as they are read, so a false return can leave e half filled.
bool Decode(const json& object, LoaderEvent& e) {
  std::string kind;
  int schema = 0;
  if (!Integer(object, "schema", 1, 1, schema) || !Text(object, "event", kind)) return false;
  if (kind == "dialog") {
    e.kind = EventKind::kDialog;
    return Text(object, "dialog", e.dialog);
  }
  if (kind == "status") {
    e.kind = EventKind::kStatus;
    return Text(object, "text", e.text);
  }
  if (kind == "steps") {
    e.kind = EventKind::kSteps;
    return Text(object, "marks", e.text);
  }
  if (kind == "progress") {
    e.kind = EventKind::kProgress;
    return Integer(object, "percent", 0, 100, e.percent);
  }
  if (kind == "result") {
    e.kind = EventKind::kResult;
    return Integer(object, "exit", 0, 255, e.exit) && Text(object, "status", e.text);
  }
  if (kind == "found") {
    e.kind = EventKind::kFound;
    if (!Integer(object, "port", 1, 999, e.port) || !TextOrNull(object, "serial", e.serial))
      return false;
    // A found event with a mode key is the recovery's form and needs only port, serial and mode;
    // without it the loader's form needs current, device, version and carried.
    if (object.contains("mode")) return TextOrNull(object, "mode", e.mode);
    const auto current = object.find("current");
    if (current == object.end() || !current->is_boolean()) return false;
    e.current = current->get<bool>();
    return TextOrNull(object, "device", e.device) && Text(object, "version", e.version) &&
           Text(object, "carried", e.carried);
  }
  // A sound schema-1 line of an unknown kind is kept as kOther, not garbage.
  e.kind = EventKind::kOther;
  return true;
}

}  // namespace

std::string Printable(std::string_view text, std::size_t bound) {
  // The text is cut before it is cleaned, so bound counts bytes; a multibyte UTF-8 letter becomes
  // several '?'.
  std::string clean(text.substr(0, std::min(text.size(), bound)));
  for (char& c : clean)
    if (c < 0x20 || c > 0x7E) c = '?';
  return clean;
}

LoaderEvent DecodeEvent(std::string_view line) {
  LoaderEvent e;
  // Checked before parsing, so an oversized line never reaches the parser.
  if (line.size() > kMaxEventLine) return e;
  // No exceptions: a parse error gives a discarded value. Nesting is bounded by the line's
  // length.
  const json object = json::parse(line.begin(), line.end(), nullptr, false);
  // A fresh LoaderEvent drops any fields Decode set before it failed.
  if (object.is_discarded() || !object.is_object() || !Decode(object, e)) return LoaderEvent{};
  return e;
}

}  // namespace bench
