/*
 * Turns the recovery's output into JSON events on one stream. Text written to Lines() goes through
 * LineBuffer, which cuts it at line ends, flushes or kLineCapacity and hands each piece to Status.
 * Event and Result flush that text first, so their events follow the lines before them. A mutex
 * keeps one event at a time on m_out, and m_last keeps the recovery's own last line for Result.
 * ProgressEvents reports the bar only while attached to g_ctlProgress.
 */
#include "app/recover/json_report.h"

#include <algorithm>

#include "platform/framework/json/event_line.h"

namespace recovery {

JsonReport::JsonReport(std::ostream& out) : m_out(out) {}

void JsonReport::Note(const std::string& text) {
  Status(text, false);
}

void JsonReport::Event(const framework::Announcement& event) {
  m_lines.flush();  // a question written before it comes first
  // Locked only after the flush, since Emit reaches Status, which takes this same non-recursive
  // mutex.
  const std::lock_guard<std::mutex> lock(m_mutex);
  framework::json::Write(m_out, event);
}

void JsonReport::Result(int exit, std::string reason) {
  m_lines.flush();
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  // For example "a\nb\n" becomes "a b".
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  const std::lock_guard<std::mutex> lock(m_mutex);
  framework::json::Write(m_out, {"result",
                           {{"exit", static_cast<long long>(exit)},
                            {"status", reason.empty() ? m_last : reason}}});
}

void JsonReport::Status(const std::string& text, bool own) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (own) m_last = text;
  framework::json::Write(m_out, {"status", {{"text", text}}});
}

JsonReport::LineBuffer::int_type JsonReport::LineBuffer::overflow(int_type ch) {
  // EOF carries no character; not_eof reports success.
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  Put(traits_type::to_char_type(ch));
  return ch;
}

std::streamsize JsonReport::LineBuffer::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) Put(text[i]);
  return count;
}

int JsonReport::LineBuffer::sync() {
  Emit();
  return 0;
}

void JsonReport::LineBuffer::Put(char c) {
  if (c == '\n') {
    Emit();
    return;
  }
  m_pending += c;
  // A 2500-character line goes out as 1024, 1024 and 452.
  if (m_pending.size() >= kLineCapacity) Emit();
}

void JsonReport::LineBuffer::Emit() {
  if (m_pending.empty()) return;
  m_report.Status(m_pending, true);
  m_pending.clear();
}

ProgressEvents::ProgressEvents(JsonReport& report) : m_report(report) {
  g_ctlProgress.AttachView(this);
}

ProgressEvents::~ProgressEvents() {
  g_ctlProgress.AttachView(nullptr);
}

void ProgressEvents::OnSetPos(int position) {
  position = std::clamp(position, 0, 100);
  // Repeats emit nothing; since m_last starts at 0, a first 0 is skipped.
  if (position == m_last) return;
  m_last = position;
  m_report.Event({"progress", {{"percent", static_cast<long long>(position)}}});
}

}  // namespace recovery
