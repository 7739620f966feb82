// One event as one line of JSON, for a program that reads the loader's standard output: an
// object that begins {"schema":1,"event":"<kind>"} and then holds the event's fields in order.
// The texts in it (the modem's among them) are untrusted: every control character, quote and
// backslash is escaped, anything beyond ASCII is written as \u escapes, and bytes that are not
// UTF-8 become U+FFFD, so that a line is always one line of valid JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "platform/framework/window_backend.h"

namespace framework::json {

constexpr int kSchema = 1;

// The line of an event of `kind` with `fields` (an object), without its line end; empty only
// when it could not be made (no memory). Fields named "schema" or "event" are left out.
std::string Line(const std::string& kind, const nlohmann::ordered_json& fields) noexcept;

// The event's line, without its line end; empty only when it could not be made (no memory).
// A field named "schema" or "event" is left out: those two are every line's own.
std::string Line(const framework::Announcement& event) noexcept;

// Writes the event's line and a line end to `out` and flushes it. Never throws, whatever the
// stream's exception mask; false when the line was not written whole.
bool Write(std::ostream& out, const framework::Announcement& event) noexcept;

}  // namespace framework::json
