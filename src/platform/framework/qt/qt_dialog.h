// One dialog in the Qt window: a QDialog built from its template, and the view through which
// the framework drives it.
#pragma once

#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <functional>
#include <map>
#include <memory>

#include "platform/framework/window_backend.h"

class QCloseEvent;
class QTimer;
class QWidget;

namespace framework::qt {

// The template's font: "System" is the default user-interface font; both at the point size.
QFont DialogFont(const DialogTemplate& dialog);
// The font's average character width for dialog units, measured as the dialogs were laid out
// on the handheld: over the 52 letters A to Z and a to z, not over a few narrow glyphs.
int DialogCharWidth(const QFontMetrics& metrics);

// A QDialog whose user actions go to the framework instead of closing it.
class TemplateDialog : public QDialog {
 public:
  TemplateDialog(DialogModel& model, int closeCommand);

  // Ends exec() with `result`; the framework decided it.
  void Finish(int result);

  // Escape, and anything else that would reject the dialog: the Cancel command.
  void reject() override;
  void accept() override;

 protected:
  // The title-bar close button: the template's close command; the window stays until the
  // framework ends the dialog.
  void closeEvent(QCloseEvent* event) override;

 private:
  DialogModel& m_model;
  int m_closeCommand;
  bool m_finishing = false;
};

class QtDialogView : public DialogView {
 public:
  // `shown` is told when the modal loop starts (true) and ends (false).
  QtDialogView(DialogModel& model, std::function<void(QtDialogView*, bool)> shown);
  ~QtDialogView() override;

  TemplateDialog& Dialog() { return *m_dialog; }
  // A note for the user during an update: shown in the title bar after the caption.
  void ShowNote(const QString& note);
  // The program ends (a stop signal waited for the update): the dialog ends with IDCANCEL at
  // once, as an abandoned one.
  void Close();

  void RunModal() override;
  void End(int result) override;
  void SetText(int id, const std::wstring& text) override;
  void Enable(int id, bool enabled) override;
  void SetProgressRange(int id, int lower, int upper) override;
  void SetProgressPos(int id, int position) override;
  void TimerStarted(UINT_PTR timerId, UINT periodMs) override;
  void TimerKilled(UINT_PTR timerId) override;
  void SetIcon(HICON icon, bool big) override;
  void Center() override;

 private:
  void Build(const DialogTemplate& dialog);
  QWidget* Control(int id) const;
  // Sets the one timer for when the model's next timer is due.
  void ArmTimer();

  DialogModel& m_model;
  std::function<void(QtDialogView*, bool)> m_shown;
  std::unique_ptr<TemplateDialog> m_dialog;
  QString m_caption;
  std::map<int, QWidget*> m_controls;  // owned by the dialog
  std::unique_ptr<QTimer> m_timer;     // fires the model's timers as they come due
};

}  // namespace framework::qt
