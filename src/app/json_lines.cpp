/*
 * Builds one JSON object per Announcement, with schema and event first and then the event's fields
 * in their given order, since ordered_json keeps insertion order. Any exception yields an empty
 * string, which Write treats as a failure.
 */
#include "app/json_lines.h"

#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

namespace jsonlines {
namespace {

using Json = nlohmann::ordered_json;  // the fields stay in the order given

// An empty (monostate) value becomes JSON null; every other alternative is converted by nlohmann
// directly.
Json ToJson(const framework::Announcement::Value& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else {
          return v;
        }
      },
      value);
}

}  // namespace

std::string Line(const framework::Announcement& event) noexcept {
  try {
    Json line = Json::object();
    line["schema"] = kSchema;
    line["event"] = event.kind;
    for (const auto& [name, value] : event.fields) {
      // Skipping these keeps a field from overwriting the two leading keys.
      if (name == "schema" || name == "event") continue;  // the two that every line begins with
      line[name] = ToJson(value);
    }
    constexpr bool kAsciiOnly = true;
    return line.dump(-1, ' ', kAsciiOnly, Json::error_handler_t::replace);
  } catch (...) {
    return {};
  }
}

bool Write(std::ostream& out, const framework::Announcement& event) noexcept {
  std::string line = Line(event);
  if (line.empty()) return false;
  line += '\n';
  try {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    // Flushing each line lets the reading program see each event as soon as it is written; the
    // result reports the stream's state.
    out.flush();
    return static_cast<bool>(out);
  } catch (...) {
    return false;
  }
}

}  // namespace jsonlines
