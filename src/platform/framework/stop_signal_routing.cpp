/*
 * Implements the stop-signal front-end by forwarding to the window backend. Take and Restore call
 * the backend directly. Note and CloseDialogs post their work to the UI thread with
 * SoonOnUiThread. ScopedStopSignalRouting installs the routing on the machine when it is built,
 * and removes it on destruction only if installing succeeded.
 */
#include "platform/framework/stop_signal_routing.h"

#include "platform/framework/modal_loop.h"
#include "platform/framework/ui_thread.h"
#include "platform/framework/window_backend.h"
#include "platform/linux/linux_backend.h"

namespace framework {

bool StopSignalRouting::Take(int signal) {
  return m_backend.TakeSignal(signal);
}

void StopSignalRouting::Note(const std::string& text) {
  // The text is captured by copy because the lambda runs later, on the UI thread.
  SoonOnUiThread([this, text] { m_backend.ShowNote(text); });
}

void StopSignalRouting::CloseDialogs() {
  SoonOnUiThread([] { detail::ModalLoop::Instance().AbandonAll(IDCANCEL); });
}

void StopSignalRouting::Restore() {
  m_backend.Restore();
}

ScopedStopSignalRouting::ScopedStopSignalRouting(platform::linux_backend::LinuxBackend& machine,
                                                 WindowBackend& backend)
    : m_machine(machine), m_routing(backend), m_routed(machine.SetStopSignalFrontEnd(&m_routing)) {}

ScopedStopSignalRouting::~ScopedStopSignalRouting() {
  if (m_routed) m_machine.SetStopSignalFrontEnd(nullptr);
}

}  // namespace framework
