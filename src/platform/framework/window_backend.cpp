#include "platform/framework/window_backend.h"

#include <atomic>

namespace framework {

namespace {
std::atomic<WindowBackend*> g_windowBackend{nullptr};
}  // namespace

void InstallWindowBackend(WindowBackend* backend) {
  g_windowBackend = backend;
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

}  // namespace framework
