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

  // Ends the dialog with `result` and hides it; the framework decided it.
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
  explicit QtDialogView(DialogModel& model);
  ~QtDialogView() override;

  TemplateDialog& Dialog() { return *m_dialog; }
  // A note for the user during an update: shown in the title bar after the caption.
  void ShowNote(const QString& note);

  void Show() override;
  void Hide() override;
  void End(int result) override;
  void SetText(int id, const std::wstring& text) override;
  void Enable(int id, bool enabled) override;
  void SetProgressRange(int id, int lower, int upper) override;
  void SetProgressPos(int id, int position) override;
  void SetIcon(HICON icon, bool big) override;
  void Center() override;

 private:
  void Build(const DialogTemplate& dialog);
  QWidget* Control(int id) const;

  DialogModel& m_model;
  std::unique_ptr<TemplateDialog> m_dialog;
  QString m_caption;
  std::map<int, QWidget*> m_controls;  // owned by the dialog
};

}  // namespace framework::qt
