/*
 * Builds a Qt dialog from a dialog template and applies the framework's view calls to it. Build
 * lays out one widget per template control, converting dialog units to pixels through the font's
 * average character width and height. Each control with an id is filed under that id and also gets
 * it as its object name. TemplateDialog turns Escape, accept and the close button into commands on
 * the model instead of closing; only Finish, reached through End, closes it. The setters look the
 * control up by id and do nothing when no widget of the right kind is filed there.
 */
#include "platform/framework/qt/qt_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/framework/dialog_units.h"
#include "platform/framework/qt/qt_images.h"
#include "platform/framework/resources.h"

namespace framework::qt {

namespace {

Qt::Alignment TextAlignment(const ControlTemplate& control) {
  // The low two style bits give the alignment of static texts and edits alike.
  switch (control.style & 0x3u) {
    case SS_CENTER:
      return Qt::AlignHCenter;
    case SS_RIGHT:
      return Qt::AlignRight;
    default:
      return Qt::AlignLeft;
  }
}

}  // namespace

QFont DialogFont(const DialogTemplate& dialog) {
  // An empty face or "System" takes the application's font; a point size of 0 or less keeps that
  // font's own size.
  QFont font = dialog.fontFace.empty() || dialog.fontFace == L"System"
                   ? QApplication::font()
                   : QFont(QString::fromStdWString(dialog.fontFace));
  if (dialog.pointSize > 0) font.setPointSize(dialog.pointSize);
  return font;
}

int DialogCharWidth(const QFontMetrics& metrics) {
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Half the advance of all 52 letters over 26, rounded up on a half: a total of 364 gives 364/26
  // = 14, then (14+1)/2 = 7.
  return (metrics.horizontalAdvance(kLetters) / 26 + 1) / 2;
}

// --- TemplateDialog ------------------------------------------------------------------------

TemplateDialog::TemplateDialog(DialogModel& model, int closeCommand)
    : m_model(model), m_closeCommand(closeCommand) {}

void TemplateDialog::Finish(int result) {
  // Set before done(), so that reject, accept and closeEvent do nothing from then on and the
  // closing is not turned into another command.
  m_finishing = true;
  done(result);
}

void TemplateDialog::reject() {
  // Not passing the call on to QDialog keeps the window open: Escape becomes IDCANCEL on the
  // model, and the dialog closes only when the model ends it.
  if (!m_finishing) m_model.Command(IDCANCEL);
}

void TemplateDialog::accept() {
  if (!m_finishing) m_model.Command(IDOK);
}

void TemplateDialog::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open; the template's close command is given to the model
  // instead.
  event->ignore();
  if (!m_finishing) m_model.Command(m_closeCommand);
}

// --- QtDialogView --------------------------------------------------------------------------

QtDialogView::QtDialogView(DialogModel& model)
    : m_model(model),
      m_dialog(std::make_unique<TemplateDialog>(model, CloseCommand(model.Template()))) {
  Build(model.Template());
  // Modal as exec() would make it; the framework's loop waits in Qt's event loop meanwhile.
  m_dialog->setWindowModality(Qt::ApplicationModal);
}

QtDialogView::~QtDialogView() {
  // The map holds raw pointers to the dialog's children, so it is cleared before the dialog
  // deletes them.
  m_controls.clear();
  m_dialog.reset();
}

void QtDialogView::Build(const DialogTemplate& dialog) {
  const QFont font = DialogFont(dialog);
  m_dialog->setFont(font);
  m_caption = QString::fromStdWString(dialog.caption);
  m_dialog->setWindowTitle(m_caption);
  const QFontMetrics metrics(font);
  const int charWidth = DialogCharWidth(metrics);
  const int charHeight = metrics.height();
  const PixelRect frame =
      DialogRectToPixels(dialog.x, dialog.y, dialog.cx, dialog.cy, charWidth, charHeight);
  // A fixed size keeps the absolute control geometry below valid.
  m_dialog->setFixedSize(frame.width, frame.height);

  std::vector<QWidget*> groups;
  for (const ControlTemplate& control : dialog.controls) {
    const QString text = QString::fromStdWString(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::PushButton:
      case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, m_dialog.get());
        // Auto-default is off and only a DefPushButton is made default, so Enter presses the
        // template's default button and not whichever button has focus.
        button->setAutoDefault(false);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        const int id = control.id;
        QObject::connect(button, &QPushButton::clicked, m_dialog.get(),
                         [this, id] { m_model.Command(id); });
        widget = button;
        break;
      }
      case ControlKind::StaticText: {
        auto* label = new QLabel(text, m_dialog.get());
        label->setAlignment(TextAlignment(control) | Qt::AlignTop);
        widget = label;
        break;
      }
      case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, m_dialog.get());
        edit->setReadOnly((control.style & ES_READONLY) != 0);
        edit->setAlignment(TextAlignment(control) | Qt::AlignVCenter);
        edit->setFrame((control.style & WS_BORDER) != 0);
        edit->setTextMargins(0, 0, 0, 0);
        widget = edit;
        break;
      }
      case ControlKind::GroupBox:
        widget = new QGroupBox(text, m_dialog.get());
        groups.push_back(widget);
        break;
      case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(m_dialog.get());
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        widget = bar;
        break;
      }
      case ControlKind::Picture: {
        auto* picture = new QLabel(m_dialog.get());
        // An unknown image id leaves the label without a pixmap, so the size taken below is 0 by
        // 0.
        if (const BitmapResource* bitmap = FindBitmap(control.imageId)) {
          picture->setPixmap(RenderBitmap(*bitmap, font));
        }
        widget = picture;
        break;
      }
    }
    const PixelRect place =
        DialogRectToPixels(control.x, control.y, control.cx, control.cy, charWidth, charHeight);
    if (control.kind == ControlKind::Picture) {
      // A picture takes its bitmap's size.
      const QSize size = static_cast<QLabel*>(widget)->pixmap().size();
      widget->setGeometry(place.x, place.y, size.width(), size.height());
    } else {
      widget->setGeometry(place.x, place.y, place.width, place.height);
    }
    // The initial state comes from the style: WS_DISABLED starts the control disabled, and a
    // control without WS_VISIBLE starts hidden.
    widget->setEnabled((control.style & WS_DISABLED) == 0);
    widget->setVisible((control.style & WS_VISIBLE) != 0);
    // IDC_STATIC controls cannot be addressed later; if an id repeats, the later widget replaces
    // the earlier one in the map.
    if (control.id != IDC_STATIC) {
      widget->setObjectName(QString::number(control.id));
      m_controls[control.id] = widget;
    }
  }
  // Group boxes frame the controls inside them; they must not cover them.
  for (QWidget* group : groups) group->lower();
}

QWidget* QtDialogView::Control(int id) const {
  auto found = m_controls.find(id);
  return found != m_controls.end() ? found->second : nullptr;
}

void QtDialogView::Show() {
  m_dialog->show();
}

void QtDialogView::Hide() {
  m_dialog->hide();
}

void QtDialogView::End(int result) {
  m_dialog->Finish(result);
}

void QtDialogView::SetText(int id, const std::wstring& text) {
  const QString qtext = QString::fromStdWString(text);
  QWidget* widget = Control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(qtext);
    edit->setCursorPosition(0);  // a text wider than its box shows its start, as a label would
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(qtext);
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(qtext);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(qtext);
  }
}

void QtDialogView::ShowNote(const QString& note) {
  // The note is appended to the caption kept by Build, so a second note replaces the first instead
  // of stacking.
  m_dialog->setWindowTitle(m_caption + QStringLiteral(" - ") + note);
}

void QtDialogView::Enable(int id, bool enabled) {
  if (QWidget* widget = Control(id)) widget->setEnabled(enabled);
}

void QtDialogView::SetProgressRange(int id, int lower, int upper) {
  if (auto* bar = qobject_cast<QProgressBar*>(Control(id))) bar->setRange(lower, upper);
}

void QtDialogView::SetProgressPos(int id, int position) {
  // The bar shows positions beyond its range at its end, as the handheld's did.
  if (auto* bar = qobject_cast<QProgressBar*>(Control(id))) {
    // Example: with a range of 0 to 100, 130 shows as 100 and -5 shows as 0.
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
  }
}

void QtDialogView::SetIcon(HICON icon, bool /*big*/) {
  // Qt keeps one window icon with every size in it; both images of the group go there.
  const IconResource* resource = IconFromHandle(icon);
  // An unknown handle clears the window icon.
  m_dialog->setWindowIcon(resource != nullptr ? ToQIcon(*resource) : QIcon());
}

void QtDialogView::Center() {
  QScreen* screen = m_dialog->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // Example: a 400 by 300 dialog on an area centred at (960, 540) moves to (760, 390).
  m_dialog->move(area.center() - QPoint(m_dialog->width() / 2, m_dialog->height() / 2));
}

}  // namespace framework::qt
