#include "platform/framework/qt/qt_backend.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include "platform/framework/qt/qt_dialog.h"
#include "platform/framework/ui_thread.h"

namespace framework::qt {

struct QtBackend::Impl {
  std::unique_ptr<QApplication> ownApplication;
  // Lives on the user-interface thread: calls posted to it run there.
  std::unique_ptr<QObject> uiContext;
  // Ends a wait at the framework's deadline.
  std::unique_ptr<QTimer> deadline;
};

QtBackend::QtBackend(int& argc, char** argv) : m_impl(std::make_unique<Impl>()) {
  if (QApplication::instance() == nullptr) {
    m_impl->ownApplication = std::make_unique<QApplication>(argc, argv);
  }
  // The program ends when its dialog returns, not when a window closes: the disclaimer closing
  // before the main window shows must not stop the main window's loop.
  QApplication::setQuitOnLastWindowClosed(false);
  m_impl->uiContext = std::make_unique<QObject>();
  m_impl->deadline = std::make_unique<QTimer>();
  m_impl->deadline->setSingleShot(true);
}

QtBackend::~QtBackend() {
  m_impl->deadline.reset();
  m_impl->uiContext.reset();
  m_impl->ownApplication.reset();
}

QDialog* QtBackend::ActiveDialog() const {
  DialogModel* active = framework::ActiveDialog();
  auto* view = active != nullptr ? static_cast<QtDialogView*>(active->View()) : nullptr;
  return view != nullptr ? &view->Dialog() : nullptr;
}

std::unique_ptr<DialogView> QtBackend::CreateView(DialogModel& dialog) {
  if (QApplication::instance() == nullptr) return nullptr;
  return std::make_unique<QtDialogView>(dialog);
}

void QtBackend::Wait(DialogView& /*active*/, std::optional<TimerClock::time_point> deadline,
                     bool /*wantInput*/) {
  const int ms = MillisecondsUntil(deadline);
  if (ms >= 0) m_impl->deadline->start(ms);
  // Returns once it has handled what came: a click, a repaint, the deadline, a wake-up.
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  m_impl->deadline->stop();
}

void QtBackend::Wake() {
  // The posted calls also run where Qt's own loop runs (a test's event loop, a nested one).
  QMetaObject::invokeMethod(
      m_impl->uiContext.get(), [] { RunPostedCalls(); }, Qt::QueuedConnection);
}

InputState QtBackend::Input(std::string& /*cause*/) {
  return InputState::kNone;  // the window's input arrives as events while it waits
}

void QtBackend::ShowNote(const std::string& text) {
  const QString note = QString::fromStdString(text);
  for (DialogModel* dialog : ShowingDialogs()) {
    if (auto* view = static_cast<QtDialogView*>(dialog->View())) view->ShowNote(note);
  }
}

void QtBackend::Beep(UINT /*type*/) {
  // A beep from a thread of no window (a test that calls a handler itself) is posted.
  if (QThread::currentThread() == m_impl->uiContext->thread()) {
    QApplication::beep();
  } else {
    QMetaObject::invokeMethod(
        m_impl->uiContext.get(), [] { QApplication::beep(); }, Qt::QueuedConnection);
  }
}

}  // namespace framework::qt
