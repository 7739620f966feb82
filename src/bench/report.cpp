/*
 * Turns the record store's attempts into a report in one of three forms. PrintReport keeps the
 * attempts started at or after `since` and hands them to the CSV, JSON or table printer. All three
 * take their texts from Fields or AttemptOutcomeText, and the JSON and table forms add per-port
 * counts from StatsPerPort, which sorts each attempt with KindOf. ParseSince turns the user's date
 * text into `since`, and CsvField prepares each CSV field.
 */
#include "bench/report.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "bench/outcome.h"
#include "ops/nv_backup_record.h"

namespace bench {
namespace {

// The four bins an attempt's outcome text falls into for the per-port counts.
enum class Kind { kDone, kUpToDate, kFailed, kRunning };

// Compares the outcome text rather than a stored code: running first, then done or recovered, then
// up to date; any text that matches none of these counts as failed.
Kind KindOf(const nvrecord::Attempt& a) {
  const std::string text = nvrecord::AttemptOutcomeText(a);
  if (text == nvrecord::kRunning) return Kind::kRunning;
  if (text == nvrecord::kDone || text == kRecoveredText) return Kind::kDone;
  if (text == kUpToDateText) return Kind::kUpToDate;
  return Kind::kFailed;
}

// A zero time, meaning not set, prints as an empty field rather than as the epoch.
std::string Time(std::time_t t) {
  return t == 0 ? "" : nvrecord::TimeText(t);
}

// Minutes and seconds from start to end, such as 125 s giving "2:05"; empty while the attempt has
// no end or its end lies before its start. Minutes do not roll over into hours, so 3725 s gives
// "62:05".
std::string Elapsed(const nvrecord::Attempt& a) {
  if (a.ended == 0 || a.ended < a.started) return "";
  const long s = static_cast<long>(a.ended - a.started);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// Column names in the order Fields returns its values; PrintJson pairs the two by index, so both
// lists must keep the same length and order.
const char* kColumns[] = {"id",
                          "port",
                          "device",
                          "serial",
                          "version_before",
                          "version_after",
                          "backup_file",
                          "backup_checksum",
                          "image_sha256",
                          "started",
                          "ended",
                          "outcome",
                          "program"};

// Every value as text, with the times as local time texts; PrintJson afterwards replaces the
// numeric ones with numbers.
std::vector<std::string> Fields(const nvrecord::Attempt& a) {
  return {std::to_string(a.id),
          std::to_string(a.port),
          a.device,
          a.serial,
          a.versionBefore,
          a.versionAfter,
          a.backupFile,
          a.backupChecksum,
          a.imageSha256,
          Time(a.started),
          Time(a.ended),
          nvrecord::AttemptOutcomeText(a),
          a.program};
}

void PrintCsv(std::ostream& out, const std::vector<nvrecord::Attempt>& chosen) {
  bool first = true;
  // The comma operator clears `first` after each name, so only the first column goes without a
  // leading comma.
  for (const char* c : kColumns) out << (first ? "" : ",") << c, first = false;
  // CRLF line ends, after the header and after every row.
  out << "\r\n";
  for (const nvrecord::Attempt& a : chosen) {
    first = true;
    // Each field passes through CsvField, which quotes it or leads it with a quote mark where
    // needed.
    for (const std::string& f : Fields(a)) out << (first ? "" : ",") << CsvField(f), first = false;
    out << "\r\n";
  }
}

void PrintJson(std::ostream& out, const std::vector<nvrecord::Attempt>& chosen) {
  nlohmann::json attempts = nlohmann::json::array();
  for (const nvrecord::Attempt& a : chosen) {
    nlohmann::json row;
    const std::vector<std::string> fields = Fields(a);
    // Every column is set first as its text.
    for (std::size_t i = 0; i < fields.size(); ++i) row[kColumns[i]] = fields[i];
    // Then id, port and both times are set again as numbers: the times as raw seconds since the
    // epoch, 0 where one is unset, not the local text that the CSV shows.
    row["id"] = a.id;
    row["port"] = a.port;
    row["started"] = static_cast<long long>(a.started);
    row["ended"] = static_cast<long long>(a.ended);
    attempts.push_back(row);
  }
  // The per-port counts go beside the attempts, one object per port, in ascending port order.
  nlohmann::json ports = nlohmann::json::array();
  for (const PortStats& s : StatsPerPort(chosen)) {
    ports.push_back({{"port", s.port},
                     {"attempts", s.attempts},
                     {"done", s.done},
                     {"up_to_date", s.upToDate},
                     {"failed", s.failed},
                     {"running", s.running}});
  }
  // Every text in the store is printable ASCII; replace keeps even a damaged one from throwing.
  out << nlohmann::json{{"attempts", attempts}, {"ports", ports}}.dump(
             2, ' ', false, nlohmann::json::error_handler_t::replace)
      << "\n";
}

// A fixed-width table followed by the per-port counts; each line is formatted into one 512-byte
// buffer, and snprintf cuts a longer line rather than writing past it.
void PrintTable(std::ostream& out, const std::vector<nvrecord::Attempt>& chosen) {
  char line[512];
  std::snprintf(line, sizeof line, "%-19s %-5s %-16s %-10s %-10s %-8s %s\n", "started", "port",
                "serial", "from", "to", "elapsed", "outcome");
  out << line;
  for (const nvrecord::Attempt& a : chosen) {
    // A missing serial shows as "?" so that the column never reads blank.
    std::snprintf(line, sizeof line, "%-19s COM%-2d %-16s %-10s %-10s %-8s %s\n",
                  Time(a.started).c_str(), a.port, a.serial.empty() ? "?" : a.serial.c_str(),
                  a.versionBefore.c_str(), a.versionAfter.c_str(), Elapsed(a).c_str(),
                  nvrecord::AttemptOutcomeText(a).c_str());
    out << line;
  }
  out << "\nPer port:\n";
  std::snprintf(line, sizeof line, "%-5s %8s %6s %10s %6s %8s\n", "port", "attempts", "done",
                "up to date", "failed", "running");
  out << line;
  for (const PortStats& s : StatsPerPort(chosen)) {
    // A port is flagged when more than half its attempts failed and at least two did: 2 failed of
    // 3 flags it, 1 of 1 does not, and 3 of 6 does not.
    std::snprintf(
        line, sizeof line, "COM%-2d %8d %6d %10d %6d %8d%s\n", s.port, s.attempts, s.done,
        s.upToDate, s.failed, s.running,
        s.failed * 2 > s.attempts && s.failed >= 2 ? "  <- check its cable and hub socket" : "");
    out << line;
  }
}

}  // namespace

// Tries the date-only form first and requires it to use up the whole text; otherwise it tries
// date, hours and minutes, then optional seconds, again up to the last character. %n records how
// many characters were read, so any trailing text makes the parse fail.
bool ParseSince(const std::string& text, std::time_t& since) {
  std::tm tm{};
  int consumed = 0;
  int hour = 0, minute = 0, second = 0;
  int year = 0, month = 0, day = 0;
  const bool dateOnly =
      std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) == 3 &&
      static_cast<std::size_t>(consumed) == text.size();
  bool withTime = false;
  if (!dateOnly) {
    consumed = 0;
    withTime = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n", &year, &month, &day, &hour,
                           &minute, &consumed) == 5;
    // Text left after HH:MM must be exactly ":SS"; anything else is a failure.
    if (withTime && static_cast<std::size_t>(consumed) != text.size()) {
      int more = 0;
      withTime = std::sscanf(text.c_str() + consumed, ":%2d%n", &second, &more) == 1 &&
                 static_cast<std::size_t>(consumed + more) == text.size();
    }
  }
  if (!dateOnly && !withTime) return false;
  // Range checks come before mktime, which would otherwise quietly carry an hour of 25 into the
  // next day; years before 1970 are refused.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 ||
      year < 1970 || hour < 0 || minute < 0 || second < 0)
    return false;
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime decide whether daylight saving time applies at that local time.
  tm.tm_isdst = -1;
  // A copy of the fields as asked, because mktime normalises tm in place.
  const std::tm asked = tm;
  since = std::mktime(&tm);
  // mktime moves a day that does not exist (February 30) to another: that is no date.
  return since != static_cast<std::time_t>(-1) && tm.tm_mday == asked.tm_mday &&
         tm.tm_mon == asked.tm_mon;
}

// A std::map keyed by port collects the counts, so the result comes out in ascending port order. A
// new port's entry starts at zero, and an empty input gives an empty vector.
std::vector<PortStats> StatsPerPort(const std::vector<nvrecord::Attempt>& attempts) {
  std::map<int, PortStats> byPort;
  for (const nvrecord::Attempt& a : attempts) {
    PortStats& s = byPort[a.port];
    s.port = a.port;
    ++s.attempts;
    switch (KindOf(a)) {
      case Kind::kDone:
        ++s.done;
        break;
      case Kind::kUpToDate:
        ++s.upToDate;
        break;
      case Kind::kFailed:
        ++s.failed;
        break;
      case Kind::kRunning:
        ++s.running;
        break;
    }
  }
  std::vector<PortStats> stats;
  for (const auto& [port, s] : byPort) stats.push_back(s);
  return stats;
}

// The quote prefix is decided on the raw text, before quoting: -5 becomes '-5, a,b becomes "a,b",
// and =a,b gets both the prefix and the quotes.
std::string CsvField(const std::string& text) {
  std::string field = text;
  if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@'))
    field = "'" + text;
  // An empty field, or one with none of these characters and no leading space, goes out as it
  // stands.
  if (field.find_first_of(",\"\r\n") == std::string::npos && (field.empty() || field[0] != ' '))
    return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Filtering keeps the input's order; nothing is sorted here, so the output order is the order the
// caller passes.
void PrintReport(std::ostream& out, const std::vector<nvrecord::Attempt>& attempts,
                 std::time_t since, ReportForm form) {
  std::vector<nvrecord::Attempt> chosen;
  for (const nvrecord::Attempt& a : attempts)
    if (a.started >= since) chosen.push_back(a);
  switch (form) {
    case ReportForm::kCsv:
      PrintCsv(out, chosen);
      break;
    case ReportForm::kJson:
      PrintJson(out, chosen);
      break;
    case ReportForm::kTable:
      PrintTable(out, chosen);
      break;
  }
}

}  // namespace bench
