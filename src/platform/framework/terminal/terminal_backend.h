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
// and this backend is their front-end: outside an update it takes Ctrl-C and SIGHUP as above;
// during one a signal's note is printed among the status lines, and when the update has ended
// with a signal waiting, every dialog ends. Before the process ends by a signal, the terminal's
// echo is put back.
//
// Threads: the caller of DoModal is the user-interface thread; it runs the modal loop, a poll()
// on the input, a self-pipe of Ctrl-C and SIGHUP, an eventfd that PostToUiThread rings (the
// handler's window operations and its end come that way), with the time-out to the next timer.
// The handlers run on the handler thread.
//
// In the program's main(), after platform::Install(&machine):
//   framework::terminal::TerminalBackend terminal;  // standard input and output
//   machine.SetBeepSink(framework::BeepOnWindow);   // beeps ring the terminal's bell
//   terminal.RouteStopSignals(machine);             // after machine.CatchStopSignals()
//   return machine.ExitStatus(framework::Run(terminal));
#pragma once

#include <termios.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/framework/terminal/input_lines.h"
#include "platform/framework/terminal/interrupt_signals.h"
#include "platform/framework/terminal/terminal_screen.h"
#include "platform/framework/window_backend.h"
#include "platform/linux/stop_signals.h"

namespace platform::linux_backend {
class LinuxBackend;
}

namespace framework::terminal {

class TerminalDialogView;

// Receives the summary of a dialog that ends after the terminal was lost.
using LostTerminalLog = std::function<void(const std::string& text)>;

// Writes `text` to the system log under the ident "vkm310-loader".
void WriteLostTerminalLog(const std::string& text);

class TerminalBackend : public WindowBackend, private platform::linux_backend::StopSignalFrontEnd {
 public:
  // Construct it on the thread that runs the dialogs. `input` and `output` stay the caller's
  // (they are not closed); while the backend lives, a terminal on `input` does not echo (the
  // panel is redrawn in place), Ctrl-C and SIGHUP are caught and SIGPIPE is ignored.
  explicit TerminalBackend(int input = STDIN_FILENO, int output = STDOUT_FILENO,
                           LostTerminalLog lostLog = WriteLostTerminalLog);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // When `machine` is the Linux backend and catches the stop signals, this backend is their
  // front-end until it is destroyed. Returns whether it is.
  bool RouteStopSignals(platform::Backend& machine);

  // WindowBackend
  std::unique_ptr<DialogView> CreateView(DialogModel& dialog) override;
  void PostToUiThread(std::function<void()> call) override;
  // The bell; nothing when the output is no terminal.
  void Beep(UINT type) override;
  // What waited for the handler is taken now: a script's next line, a Cancel at the end of the
  // input.
  void HandlerFinished() override;

  // --- For the views ---------------------------------------------------------------------------
  void RunModal(TerminalDialogView& view);
  TerminalScreen& Screen() { return m_screen; }
  // The terminal has gone: hung up, or its input or output failed.
  bool TerminalLost() const;
  // The view goes: when the terminal was lost, its summary goes to the lost-terminal log.
  void Forget(TerminalDialogView& view);

 private:
  void RunPosted();
  void TakeSignals(TerminalDialogView& view);
  void TakeInput(TerminalDialogView& view);
  void FireTimers();
  // Waits for a posted call (a handler's window operation, its end), a signal, input or a timer.
  void Wait(TerminalDialogView& view);
  void ShowPanelOf(TerminalDialogView* view);
  // `operation` on the user-interface thread: carried there and done before a handler goes on,
  // posted from any other thread.
  void OnUiThread(std::function<void()> operation);

  // StopSignalFrontEnd
  bool Take(int signal) override;
  void Note(const std::string& text) override;
  void CloseDialogs() override;
  void Restore() override;

  int m_input;
  bool m_inputIsTerminal;
  bool m_echoTurnedOff = false;
  termios m_savedTerminal{};
  InputLines m_lines;
  TerminalScreen m_screen;
  InterruptSignals m_signals;
  LostTerminalLog m_lostLog;
  int m_wake = -1;  // eventfd rung by PostToUiThread
  std::mutex m_postedMutex;
  std::deque<std::function<void()>> m_posted;
  std::vector<int> m_routedSignals;  // Ctrl-C and SIGHUP the machine handed over
  bool m_hungUp = false;
  std::vector<TerminalDialogView*> m_views;    // every view that exists
  std::vector<TerminalDialogView*> m_running;  // views whose modal loop runs, innermost last
  platform::linux_backend::LinuxBackend* m_signallingMachine = nullptr;

  friend class TerminalDialogView;
};

}  // namespace framework::terminal
