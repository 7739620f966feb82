// The terminal front-end: the dialogs drawn as text on a terminal (or written as lines to a
// file or pipe), for a technician on a headless machine, over SSH, or a script.
//
// A button is pressed by typing the first letter of its text and Enter ("a" Accept, "d"
// Download; "o" for the caption's OK button); a line holding ESC, Ctrl-C or the end of the
// input is Cancel. While a handler runs, a button's key waits for it as a click would
// (window_record.h says when it is taken), OK and Cancel are refused with a one-line note,
// Ctrl-C is noted and ignored, and the end of the input waits until the handler has returned.
// Input that is no terminal (a script) is read only while the dialog waits for its user, so a
// script can type ahead. A lost terminal (SIGHUP, a failed read or write) never stops a running
// handler; the dialog's last status then goes to the system log.
//
// In the program the machine catches the stop signals (platform::linux_backend::StopSignals)
// and the framework routes them here (stop_signal_routing.h): outside an update this backend
// takes Ctrl-C and SIGHUP as above; during one a signal's note is printed among the status
// lines. Before the process ends by a signal, the terminal's echo is put back.
//
// Threads: the caller of DoModal is the user-interface thread; it runs the framework's modal
// loop, which waits here: a poll() on the input, a self-pipe of Ctrl-C and SIGHUP, and an
// eventfd that the loop's wake-up rings (the handler's window operations and its end come that
// way), with the time-out to the next timer. The handlers run on the handler thread. Input on a
// terminal is live (InputPacing::kLive), a script's lines are typed ahead (kTypedAhead).
//
// In the program's main(), after platform::Install(&machine):
//   framework::terminal::TerminalBackend terminal;       // standard input and output
//   machine.SetBeepSink(framework::BeepOnWindow);        // beeps ring the terminal's bell
//   framework::ScopedStopSignalRouting routed(machine, terminal);  // after CatchStopSignals()
//   return machine.ExitStatus(framework::Run(terminal));
#pragma once

#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/framework/terminal/input_lines.h"
#include "platform/framework/terminal/interrupt_signals.h"
#include "platform/framework/terminal/terminal_screen.h"
#include "platform/framework/window_backend.h"

namespace framework::terminal {

class TerminalDialogView;

// Receives the summary of a dialog that ends after the terminal was lost.
using LostTerminalLog = std::function<void(const std::string& text)>;

// Writes `text` to the system log under the ident "vkm310-loader".
void WriteLostTerminalLog(const std::string& text);

class TerminalBackend : public WindowBackend {
 public:
  // Construct it on the thread that runs the dialogs. `input` and `output` stay the caller's
  // (they are not closed); while the backend lives, a terminal on `input` does not echo (the
  // panel is redrawn in place), Ctrl-C and SIGHUP are caught and SIGPIPE is ignored.
  // `typedAhead`: lines taken before the input's own, as a script's (--yes: "a" and "d").
  explicit TerminalBackend(int input = STDIN_FILENO, int output = STDOUT_FILENO,
                           LostTerminalLog lostLog = WriteLostTerminalLog,
                           std::vector<std::string> typedAhead = {});
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // WindowBackend
  std::unique_ptr<DialogView> CreateView(DialogModel& dialog) override;
  // The bell; nothing when the output is no terminal.
  void Beep(UINT type) override;
  InputPacing Pacing() const override;
  void Wait(DialogView& active, std::optional<TimerClock::time_point> deadline,
            bool wantInput) override;
  void Wake() override;
  InputState Input(std::string& cause) override;
  void ForwardInput(DialogView& active) override;
  // Ctrl-C and SIGHUP, as the machine hands them over.
  bool TakeSignal(int signal) override;
  void ShowNote(const std::string& text) override;
  void Restore() override;

  // --- For the views ---------------------------------------------------------------------------
  TerminalScreen& Screen() { return m_screen; }
  // The panel at the bottom of a terminal is `view`'s (null: none).
  void ShowPanelOf(TerminalDialogView* view);
  // The terminal has gone: hung up, or its input or output failed.
  bool TerminalLost() const;
  // The view goes: when the terminal was lost, its summary goes to the lost-terminal log.
  void Forget(TerminalDialogView& view);

 private:
  // Ctrl-C goes to the dialog that shows as its Cancel; SIGHUP loses the terminal. Returns
  // whether a signal had come.
  bool TakeSignals(TerminalDialogView& active);

  int m_input;
  bool m_inputIsTerminal;
  bool m_echoTurnedOff = false;
  termios m_savedTerminal{};
  InputLines m_lines;
  TerminalScreen m_screen;
  InterruptSignals m_signals;
  LostTerminalLog m_lostLog;
  int m_wake = -1;  // eventfd rung by Wake and TakeSignal
  std::mutex m_signalsMutex;
  std::vector<int> m_routedSignals;  // Ctrl-C and SIGHUP the machine handed over
  bool m_hungUp = false;
  TerminalDialogView* m_panelOf = nullptr;  // whose panel the screen draws
};

}  // namespace framework::terminal
