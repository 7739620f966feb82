// vkm310-screenshots DIR: renders the loader's two dialogs into DIR as PNG files, on Qt's
// offscreen platform, with the in-process virtual modem behind COM1 on virtual time: the
// disclaimer as it opens (disclaimer.png), and the main dialog once discovery has found the
// modem (main.png).
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/templates.h"
#include "platform/framework/qt/qt_backend.h"
#include "platform/framework/window_backend.h"
#include "platform/linux/broken_pipe.h"
#include "platform/test/test_backend.h"
#include "sim/in_process_modem.h"
#include "update/loader_dlg.h"
#include "update/resource.h"

int main(int argc, char** argv) {
  platform::linux_backend::IgnoreBrokenPipes();
  if (argc != 2) {
    std::fprintf(stderr, "usage: vkm310-screenshots DIR\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  platform::test::ScopedTestBackend machine;
  auto modem = std::make_shared<sim::InProcessModem>(sim::Settings{}, &machine.backend);
  machine.backend.Attach(1, modem);
  int qtArgc = 1;
  framework::qt::QtBackend window(qtArgc, argv);
  framework::ScopedWindowBackend installed(window);
  app::RegisterResources();

  bool ok = true;
  bool disclaimerTaken = false;
  bool mainTaken = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    QDialog* shown = window.ActiveDialog();
    if (shown == nullptr) return;
    if (shown->windowTitle() == "Warn !!" && !disclaimerTaken) {
      disclaimerTaken = true;
      ok = shown->grab().save(folder + "/disclaimer.png") && ok;
      shown->findChild<QPushButton*>(QString::number(IDOK))->click();
      return;
    }
    auto* status = shown->findChild<QLineEdit*>(QString::number(IDC_STATUS));
    if (!mainTaken && status != nullptr && status->text() == "Ready to DOWNLOAD ...") {
      mainTaken = true;
      ok = shown->grab().save(folder + "/main.png") && ok;
      shown->close();  // the caption OK button: the program ends
    }
  });
  look.start(50);
  QTimer::singleShot(30'000, [&] {
    ok = false;
    if (framework::DialogModel* shown = framework::ActiveDialog()) shown->Abandon(-1);
  });
  {
    CLoaderDlg dlg;
    dlg.DoModal();
  }
  ok = ok && disclaimerTaken && mainTaken;
  std::printf("%s: %s/disclaimer.png, %s/main.png\n", ok ? "written" : "FAILED", argv[1], argv[1]);
  return ok ? 0 : 1;
}
