/*
 * Builds one compact JSON line from an event kind and its fields, or from an announcement, with
 * schema and event first and the other fields after them in their given order. Every exception is
 * caught and returned as an empty string, which Write takes as nothing written.
 */
#include "platform/framework/json/event_line.h"

#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

namespace framework::json {
namespace {

using Json = nlohmann::ordered_json;  // the fields stay in the order given

// A monostate value becomes JSON null; the library converts every other alternative directly.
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

std::string Line(const std::string& kind, const Json& fields) noexcept {
  try {
    Json line = Json::object();
    line["schema"] = kSchema;
    line["event"] = kind;
    if (fields.is_object()) {
      for (const auto& [name, value] : fields.items()) {
        if (name == "schema" || name == "event") continue;  // the two every line begins with
        line[name] = value;
      }
    }
    constexpr bool kAsciiOnly = true;
    // An indent of -1 keeps the dump on one line; the replace handler puts U+FFFD in place of
    // invalid UTF-8 instead of throwing.
    return line.dump(-1, ' ', kAsciiOnly, Json::error_handler_t::replace);
  } catch (...) {
    return {};
  }
}

std::string Line(const framework::Announcement& event) noexcept {
  try {
    Json fields = Json::object();
    for (const auto& [name, value] : event.fields) fields[name] = ToJson(value);
    return Line(event.kind, fields);
  } catch (...) {
    return {};
  }
}

bool Write(std::ostream& out, const framework::Announcement& event) noexcept {
  std::string line = Line(event);
  // An empty line means Line failed, so nothing is written.
  if (line.empty()) return false;
  line += '\n';
  try {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
    // The stream's state after the flush tells whether the write and the flush both succeeded.
    return static_cast<bool>(out);
  } catch (...) {
    return false;
  }
}

}  // namespace framework::json
