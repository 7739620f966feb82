// The front-end for programs (vkm310-loader --json): every change of the dialogs as a JSON line
// on the output (event_stream.h), the keys of the terminal front-end read as lines from the
// input. It only reports and forwards: what becomes of a key, when it is taken and what the end
// of the input does are the framework's rules for a script typed ahead (InputPacing::
// kTypedAhead): a key waits until the dialog waits for its user, and the end of the input is
// Cancel, so a program that dies starts no update.
//
// Events: "dialog" (a dialog shows: its name, caption and keys), "status" (the status line),
// "steps" (the step marks, '.' for an empty one), "progress" (a whole percentage), "button" (a
// button enabled or disabled), "text" (another text changed), "note" (a key refused or
// waiting), "signal" (a stop signal noted during an update), "ended" (a dialog ended), the
// application's announcements under their own kinds ("found"), and "result", written last by
// the program.
#pragma once

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/framework/json/event_stream.h"
#include "platform/framework/terminal/input_lines.h"
#include "platform/framework/window_backend.h"

namespace framework::json {

class JsonDialogView;

// The name a program knows a dialog by, for its template id ("disclaimer", "main"); a dialog
// without one is named by its id.
using DialogNames = std::map<UINT, std::string>;

class JsonBackend : public WindowBackend {
 public:
  // `input` and `output` stay the caller's. `typedAhead`: lines taken before the input's own,
  // as if typed first (--yes: "a" and "d").
  JsonBackend(int input, int output, DialogNames names, std::vector<std::string> typedAhead = {});
  ~JsonBackend() override;
  JsonBackend(const JsonBackend&) = delete;
  JsonBackend& operator=(const JsonBackend&) = delete;

  // The program's last event: its exit status and the last status line shown.
  void Result(int exitStatus);

  // WindowBackend
  std::unique_ptr<DialogView> CreateView(DialogModel& dialog) override;
  void Beep(UINT /*type*/) override {}
  void Announce(const Announcement& announcement) override;
  InputPacing Pacing() const override { return InputPacing::kTypedAhead; }
  void Wait(DialogView& active, std::optional<TimerClock::time_point> deadline,
            bool wantInput) override;
  void Wake() override;
  InputState Input(std::string& cause) override;
  void ForwardInput(DialogView& active) override;
  void ShowNote(const std::string& text) override;

  // --- For the views ---------------------------------------------------------------------------
  EventStream& Events() { return m_events; }
  std::string NameOf(const DialogTemplate& dialog) const;
  void StatusShown(const std::string& text) { m_lastStatus = text; }

 private:
  EventStream m_events;
  DialogNames m_names;
  terminal::InputLines m_lines;
  int m_wake = -1;  // eventfd rung by Wake
  std::string m_lastStatus;
};

}  // namespace framework::json
