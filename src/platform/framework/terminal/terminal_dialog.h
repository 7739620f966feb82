// One dialog in the terminal: what its controls show, how the user's keys, Ctrl-C and the end
// of the input become its commands, its timers, and what it prints. The modal loop that feeds
// it is the backend's (terminal_backend.h). Every call arrives on the user-interface thread.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/terminal/panel_layout.h"
#include "platform/framework/window_backend.h"

namespace framework::terminal {

class TerminalBackend;
class TerminalScreen;

class TerminalDialogView : public DialogView {
 public:
  using Clock = std::chrono::steady_clock;

  TerminalDialogView(TerminalBackend& backend, const DialogTemplate& dialog, DialogEvents& events);
  ~TerminalDialogView() override;

  // DialogView
  void RunModal() override;
  void End(int result) override;
  void SetText(int id, const std::wstring& text) override;
  void Enable(int id, bool enabled) override;
  void SetProgressRange(int id, int lower, int upper) override;
  void SetProgressPos(int id, int position) override;
  void Refreshed() override;
  void StartTimer(UINT_PTR timerId, UINT periodMs) override;
  void KillTimer(UINT_PTR timerId) override;
  void SetIcon(HICON /*icon*/, bool /*big*/) override {}
  void Center() override {}

  // --- For the backend's modal loop ----------------------------------------------------------
  bool Ended() const { return m_ended; }
  // The loop starts: the dialog shows. The loop has ended: what it shows last.
  void Show();
  void Leave();
  std::vector<std::string> Panel(std::size_t width) const;
  // A line the user typed.
  void Typed(const std::string& line);
  // Ctrl-C: Cancel, unless a handler runs (then it is only noted).
  void Interrupted();
  // Nobody can type any more (`why`: "end of input", "terminal lost"): Cancel as soon as no
  // handler runs; if the dialog goes on even so, it is abandoned with IDCANCEL.
  void NoMoreInput(const std::string& why);
  // The program ends (a stop signal waited for the update): the dialog ends with IDCANCEL at
  // once, as an abandoned one; a handler that still runs finishes before DoModal returns.
  void Close();
  // A script's next line is taken only while the dialog waits for its user: no handler runs
  // and no timer of its own is set (the timer's work comes first).
  bool WaitsForUser() const;
  // Fires the timers that are due; the time the next one is due, if any.
  void FireTimers(Clock::time_point now);
  std::optional<Clock::time_point> NextTimer() const;
  // For the system log when the terminal has gone: the caption, the last status, the result.
  std::string Summary() const;

 private:
  struct Timer {
    Clock::duration period;
    Clock::time_point due;
  };

  int IndexOf(int id) const;
  void Take(int command, const std::string& name);
  void Note(const std::string& text);
  TerminalScreen& Screen() const;

  TerminalBackend& m_backend;
  const DialogTemplate m_dialog;
  DialogEvents& m_events;
  const PanelLayout m_layout;
  std::vector<ControlState> m_states;
  std::map<int, int> m_printedPercent;           // progress bar index -> percentage printed last
  std::map<int, std::wstring> m_refreshedTexts;  // edit index -> text at the last refresh
  std::map<UINT_PTR, Timer> m_timers;
  std::vector<std::string> m_shownPanel;  // the panel when shown, without the keys' line
  bool m_shown = false;
  bool m_ended = false;
  int m_result = -1;
  bool m_endNoted = false;
  bool m_endCancelSent = false;
};

}  // namespace framework::terminal
