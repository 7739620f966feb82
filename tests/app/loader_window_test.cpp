// The loader in the real Qt window on the offscreen platform, with its handlers on the handler
// thread: the disclaimer accepted by a click, discovery against the in-process virtual modem,
// Download clicked the moment discovery enables it (while it still reads the modem's version),
// and the update run to its end while the window keeps taking events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "../ops/temp_state_folder.h"
#include "app/templates.h"
#include "data/firmware_image.h"
#include "platform/framework/qt/qt_backend.h"
#include "platform/framework/resources.h"
#include "platform/framework/ui_thread.h"
#include "platform/framework/window_backend.h"
#include "platform/test/test_backend.h"
#include "sim/in_process_modem.h"
#include "update/loader_dlg.h"
#include "update/resource.h"

namespace {

QString TextOf(QDialog& dialog, int id) {
  auto* edit = dialog.findChild<QLineEdit*>(QString::number(id));
  return edit != nullptr ? edit->text() : QString("<no control %1>").arg(id);
}

TEST(LoaderWindow, AcceptDiscoverAndUpdateByClicks) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "loader_window_test";
  static char* argv[] = {name, nullptr};

  TempStateFolder state;
  platform::test::ScopedTestBackend machine;
  auto modem = std::make_shared<sim::InProcessModem>(sim::Settings{}, &machine.backend);
  machine.backend.Attach(1, modem);
  framework::qt::QtBackend window(argc, argv);
  framework::ScopedWindowBackend installed(window);
  app::RegisterResources();
  g_bBusy = false;

  // The user clicks Download as soon as it lights up: when the modem is asked for its version,
  // discovery has enabled it and still runs.
  std::atomic<bool> downloadClicked{false};
  bool enabledAtClick = false;
  bool discoveryRanAtClick = false;
  modem->Model().SetObserver([&](const sim::Event& e) {
    if (e.kind != sim::Event::Kind::kAtCommand || e.text.rfind("AT+GMR", 0) != 0 || downloadClicked)
      return;
    downloadClicked = true;
    framework::CallOnUiThread([&] {
      discoveryRanAtClick = framework::HandlerBusy();
      auto* download =
          window.ActiveDialog()->findChild<QPushButton*>(QString::number(IDC_DOWNLOAD));
      enabledAtClick = download->isEnabled();
      download->click();
    });
  });

  // The user, looking at the screen every 20 ms.
  bool accepted = false;
  bool watching = false;
  QString finalFrom;
  QString finalStatus;
  QString marks;
  int looksWhileUpdating = 0;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QDialog* shown = window.ActiveDialog();
    if (shown == nullptr) return;
    if (shown->windowTitle() == "Warn !!" && !accepted) {
      accepted = true;
      shown->findChild<QPushButton*>(QString::number(IDOK))->click();
      return;
    }
    if (shown->windowTitle() != "VKM-310 Loader") return;
    if (!watching) {
      watching = true;
      // What the panel reads as the dialog ends.
      QObject::connect(shown, &QDialog::finished, [&, shown] {
        finalFrom = TextOf(*shown, IDC_FROM);
        finalStatus = TextOf(*shown, IDC_STATUS);
        for (int id : {IDC_STEP1, IDC_STEP2, IDC_STEP3, IDC_STEP4, IDC_STEP5, IDC_STEP6, IDC_STEP7})
          marks += TextOf(*shown, id);
      });
    }
    if (downloadClicked) ++looksWhileUpdating;  // the window runs on while the handlers work
  });
  user.start(20);
  // However it goes, the test ends: after a minute the dialog is closed.
  QTimer::singleShot(60'000, [&] {
    ADD_FAILURE() << "the update did not end within a minute";
    if (framework::DialogModel* shown = framework::ActiveDialog()) shown->Abandon(-1);
  });

  int result = 0;
  {
    CLoaderDlg dlg;
    result = dlg.DoModal();
  }
  user.stop();
  framework::ClearResources();

  EXPECT_TRUE(accepted);
  EXPECT_TRUE(enabledAtClick);
  EXPECT_TRUE(discoveryRanAtClick);
  EXPECT_EQ(finalFrom, "From: TQZ0.2.9");
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(modem->Model().FirmwareVersion(), kFirmwareVersion);
  EXPECT_EQ(modem->Model().Nv(), modem->Model().OriginalNv());
  EXPECT_EQ(g_hComm, INVALID_HANDLE_VALUE);
  EXPECT_EQ(finalStatus, "Download OK!!!");
  EXPECT_EQ(marks, "VVVVVVV");
  EXPECT_GT(looksWhileUpdating, 0);
}

}  // namespace
