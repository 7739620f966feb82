// One dialog in the terminal: how it is drawn and printed, and how the user's keys, Ctrl-C and
// the end of the input become its commands. What it shows, its timers and what becomes of a
// command are the framework's (DialogModel), and so is the modal loop that feeds it, with its
// rules for the end of the input. Every call arrives on the user-interface thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/framework/terminal/panel_layout.h"
#include "platform/framework/window_backend.h"

namespace framework::terminal {

class TerminalBackend;
class TerminalScreen;

class TerminalDialogView : public DialogView {
 public:
  TerminalDialogView(TerminalBackend& backend, DialogModel& model);
  ~TerminalDialogView() override;

  DialogModel& Model() { return m_model; }

  // DialogView
  // The loop starts: the dialog shows. The loop has ended: what it shows last.
  void Show() override;
  void Hide() override;
  void End(int result) override;
  void SetText(int /*id*/, const std::wstring& /*text*/) override {}
  void Enable(int id, bool enabled) override;
  void SetProgressRange(int /*id*/, int /*lower*/, int /*upper*/) override {}
  void SetProgressPos(int id, int position) override;
  void Refreshed() override;
  void QueuedCommandDone(int id, CommandOutcome outcome) override;
  void CommandGiven(int id, const std::string& cause, CommandOutcome outcome) override;
  void CancelWaits(const std::string& cause) override;
  void SetIcon(HICON /*icon*/, bool /*big*/) override {}
  void Center() override {}

  // --- For the backend ------------------------------------------------------------------------
  std::vector<std::string> Panel(std::size_t width) const;
  // A line the user typed.
  void Typed(const std::string& line);
  // Ctrl-C: Cancel (refused, with a note, while a handler runs).
  void Interrupted();
  // For the system log when the terminal has gone: the caption, the last status, the result.
  std::string Summary() const;

 private:
  int IndexOf(int id) const;
  // The name of command `id` as the user knows it ("Download", "OK").
  std::string NameOf(int id) const;
  // The status text as a line of its own (in a log with the marks: "Ready  [VV.....]"); ""
  // for none.
  std::string StatusLine() const;
  // Gives command `command` to the dialog and tells what became of it.
  void Take(int command, const std::string& name);
  void Told(CommandOutcome outcome, const std::string& name);
  void Note(const std::string& text);
  TerminalScreen& Screen() const;
  const std::vector<ControlState>& States() const { return m_model.Controls(); }

  TerminalBackend& m_backend;
  DialogModel& m_model;
  const PanelLayout m_layout;
  // What has been told: the status line; in a log also whether each visible button is enabled,
  // the percentage of each progress bar, the text of each edit that is no mark nor the status
  // (by index), the panel as first shown.
  std::string m_printedStatus;
  std::map<int, bool> m_printedEnabled;
  std::map<int, int> m_printedPercent;
  std::map<int, std::wstring> m_printedTexts;
  std::vector<std::string> m_shownPanel;  // without the keys' line
  bool m_shown = false;
};

}  // namespace framework::terminal
