// vkm310-loader --recover --json: the recovery's output for a program, one JSON object per line
// on the standard output and nothing else. Each line the recovery prints becomes a status event,
// the modems its search finds found events, the progress bar's moves progress events, and its
// end a result event with the exit status and the reason of a failure (or its last line).
#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/framework/progress_ctrl.h"
#include "platform/framework/window_backend.h"

namespace recovery {

class JsonReport {
 public:
  explicit JsonReport(std::ostream& out);
  JsonReport(const JsonReport&) = delete;
  JsonReport& operator=(const JsonReport&) = delete;

  // The recovery's text output: each line written here becomes a status event, and so does a
  // question that waits for its answer (text flushed without a line end). Empty lines are
  // dropped; a line longer than kLineCapacity goes out in pieces of that length.
  std::ostream& Lines() { return m_lines; }
  // From any thread: a status event that is no line of the recovery's own (the note of a signal
  // held back); it never counts as the last line.
  void Note(const std::string& text);
  // On the recovery's thread: another event, in order with the lines.
  void Event(const framework::Announcement& event);
  // On the recovery's thread, once it has ended: the last event, how the program ends (`exit`), and
  // `reason` (the recovery's error output, its lines joined), or the last line when there is no
  // reason.
  void Result(int exit, std::string reason);

  static constexpr std::size_t kLineCapacity = 1024;

 private:
  class LineBuffer : public std::streambuf {
   public:
    explicit LineBuffer(JsonReport& report) : m_report(report) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

   private:
    void Put(char c);
    void Emit();

    JsonReport& m_report;
    std::string m_pending;  // at most kLineCapacity characters
  };

  void Status(const std::string& text, bool own);

  std::ostream& m_out;
  std::mutex m_mutex;  // one event at a time on m_out
  std::string m_last;  // the recovery's last line
  LineBuffer m_buffer{*this};
  std::ostream m_lines{&m_buffer};
};

// The progress bar's position as progress events, each whole percentage it moves to once in a
// row, while it lives (the recovery's ProgressLines for a program).
class ProgressEvents : public ProgressView {
 public:
  explicit ProgressEvents(JsonReport& report);
  ~ProgressEvents() override;
  ProgressEvents(const ProgressEvents&) = delete;
  ProgressEvents& operator=(const ProgressEvents&) = delete;
  void OnSetRange(int, int) override {}
  void OnSetPos(int position) override;

 private:
  JsonReport& m_report;
  int m_last = 0;  // the bar starts at 0
};

}  // namespace recovery
