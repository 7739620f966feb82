/*
 * Keeps the installed window backend in an atomic pointer and hands beeps and announcements to it
 * on the user-interface thread; the scoped installer restores the backend it found.
 */
#include "platform/framework/window_backend.h"

#include <atomic>

#include "platform/framework/modal_loop.h"
#include "platform/framework/ui_thread.h"

namespace framework {

namespace {
std::atomic<WindowBackend*> g_windowBackend{nullptr};
}  // namespace

void InstallWindowBackend(WindowBackend* backend) {
  g_windowBackend = backend;
  detail::ModalLoop::Instance().DropPosted();
}

WindowBackend* CurrentWindowBackend() {
  return g_windowBackend;
}

ScopedWindowBackend::ScopedWindowBackend(WindowBackend& backend)
    : m_previous(CurrentWindowBackend()) {
  InstallWindowBackend(&backend);
}

ScopedWindowBackend::~ScopedWindowBackend() {
  InstallWindowBackend(m_previous);
}

void BeepOnWindow(UINT type) {
  CallOnUiThread([type] {
    // The backend is read when the call runs, not when it is posted, so one uninstalled meanwhile
    // gets nothing.
    if (WindowBackend* backend = CurrentWindowBackend()) backend->Beep(type);
  });
}

void Announce(const Announcement& announcement) {
  CallOnUiThread([&announcement] {
    if (WindowBackend* backend = CurrentWindowBackend()) backend->Announce(announcement);
  });
}

}  // namespace framework
