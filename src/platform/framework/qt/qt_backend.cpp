#include "platform/framework/qt/qt_backend.h"

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <vector>

#include "platform/framework/qt/qt_dialog.h"
#include "platform/framework/ui_thread.h"
#include "platform/linux/linux_backend.h"

namespace framework::qt {

struct QtBackend::Impl : platform::linux_backend::StopSignalFrontEnd {
  std::unique_ptr<QApplication> ownApplication;
  // Lives on the user-interface thread: calls posted to it run there.
  std::unique_ptr<QObject> uiContext;
  std::vector<QtDialogView*> showing;  // innermost last
  platform::linux_backend::LinuxBackend* signallingMachine = nullptr;

  // `operation` on the user-interface thread: carried there and done before a handler goes
  // on, posted from any other thread.
  void OnUiThread(std::function<void()> operation) {
    if (OnHandlerThread()) {
      CallOnUiThread(operation);
    } else {
      QMetaObject::invokeMethod(uiContext.get(), std::move(operation), Qt::QueuedConnection);
    }
  }

  // StopSignalFrontEnd: outside an update every stop signal ends the program, as it always did.
  bool Take(int /*signal*/) override { return false; }
  void Note(const std::string& text) override {
    const QString note = QString::fromStdString(text);
    OnUiThread([this, note] {
      for (QtDialogView* view : showing) view->ShowNote(note);
    });
  }
  void CloseDialogs() override {
    OnUiThread([this] {
      const std::vector<QtDialogView*> views = showing;
      for (auto view = views.rbegin(); view != views.rend(); ++view) (*view)->Close();
    });
  }
  void Restore() override {}
};

QtBackend::QtBackend(int& argc, char** argv) : m_impl(std::make_unique<Impl>()) {
  if (QApplication::instance() == nullptr) {
    m_impl->ownApplication = std::make_unique<QApplication>(argc, argv);
  }
  // The program ends when its dialog returns, not when a window closes: the disclaimer closing
  // before the main window shows must not stop the main window's loop.
  QApplication::setQuitOnLastWindowClosed(false);
  m_impl->uiContext = std::make_unique<QObject>();
}

QtBackend::~QtBackend() {
  if (m_impl->signallingMachine != nullptr)
    m_impl->signallingMachine->SetStopSignalFrontEnd(nullptr);
  m_impl->uiContext.reset();
  m_impl->ownApplication.reset();
}

bool QtBackend::RouteStopSignals(platform::Backend& machine) {
  auto* linuxMachine = dynamic_cast<platform::linux_backend::LinuxBackend*>(&machine);
  if (linuxMachine == nullptr || !linuxMachine->SetStopSignalFrontEnd(m_impl.get())) return false;
  m_impl->signallingMachine = linuxMachine;
  return true;
}

QDialog* QtBackend::ActiveDialog() const {
  return m_impl->showing.empty() ? nullptr : &m_impl->showing.back()->Dialog();
}

std::unique_ptr<DialogView> QtBackend::CreateView(DialogModel& dialog) {
  if (QApplication::instance() == nullptr) return nullptr;
  Impl* impl = m_impl.get();
  return std::make_unique<QtDialogView>(dialog, [impl](QtDialogView* view, bool shown) {
    auto& showing = impl->showing;
    if (shown) {
      showing.push_back(view);
    } else {
      showing.erase(std::remove(showing.begin(), showing.end(), view), showing.end());
    }
  });
}

void QtBackend::PostToUiThread(std::function<void()> call) {
  QMetaObject::invokeMethod(m_impl->uiContext.get(), std::move(call), Qt::QueuedConnection);
}

void QtBackend::Beep(UINT /*type*/) {
  // A beep from a thread of no window (a test that calls a handler itself) is posted.
  if (QThread::currentThread() == m_impl->uiContext->thread()) {
    QApplication::beep();
  } else {
    PostToUiThread([] { QApplication::beep(); });
  }
}

}  // namespace framework::qt
