// One dialog as a program sees it through the JSON front-end: each change that a person would
// see, as an event; the status line and the step marks found by their roles in the template.
#pragma once

#include <map>
#include <string>

#include "platform/framework/window_backend.h"

namespace framework::json {

class JsonBackend;

class JsonDialogView : public DialogView {
 public:
  JsonDialogView(JsonBackend& backend, DialogModel& model);

  // A line the program wrote: a key, as the terminal takes it.
  void Typed(const std::string& line);

  // DialogView
  void Show() override;
  void Hide() override {}
  void End(int result) override;
  void SetText(int /*id*/, const std::wstring& /*text*/) override {}
  void Enable(int id, bool enabled) override;
  void SetProgressRange(int id, int lower, int upper) override;
  void SetProgressPos(int id, int position) override;
  void Refreshed() override;
  void QueuedCommandDone(int id, CommandOutcome outcome) override;
  void CommandGiven(int id, const std::string& cause, CommandOutcome outcome) override;
  void CancelWaits(const std::string& cause) override;
  void SetIcon(HICON /*icon*/, bool /*big*/) override {}
  void Center() override {}

 private:
  int IndexOf(int id) const;
  std::string Status() const;
  std::string Marks() const;
  void Progress(int index);
  void Told(CommandOutcome outcome, const std::string& name);
  void Note(const std::string& text);

  JsonBackend& m_backend;
  DialogModel& m_model;
  bool m_shown = false;
  // What has been told, so that only changes are.
  std::string m_status;
  std::string m_marks;
  std::map<int, std::wstring> m_texts;  // by index: edits and static texts with an id
  std::map<int, bool> m_enabled;        // by index: visible buttons
  std::map<int, int> m_percent;         // by index: progress bars
};

}  // namespace framework::json
