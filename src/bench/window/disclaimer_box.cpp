/*
 * Builds and runs a modal warning box that shows the notice's lines with Accept and Cancel
 * buttons; AskDisclaimer is true only when Accept was clicked.
 */
#include "bench/window/disclaimer_box.h"

#include <QPushButton>

#include "app/resources/notice.h"

namespace bench::window {

std::unique_ptr<QMessageBox> MakeDisclaimer(QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(QStringLiteral("Warn !!"));
  box->setIcon(QMessageBox::Warning);
  QStringList lines;
  // The notice is stored as wide-character lines, which are joined here with line breaks.
  for (int i = 0; i < resources::kNoticeLineCount; ++i)
    lines << QString::fromWCharArray(resources::kNoticeLines[i]);
  box->setText(lines.join(QLatin1Char('\n')));
  box->setInformativeText(QStringLiteral("Accept it for every modem of this bench?"));
  QPushButton* accept = box->addButton(QStringLiteral("&Accept"), QMessageBox::AcceptRole);
  accept->setObjectName(QStringLiteral("accept"));
  QPushButton* cancel = box->addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancel"));
  // Nothing is taken by a stray Enter: Cancel is the default, as Escape is.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  return box;
}

// Goes by the button's object name. Escape counts as a click on Cancel, and a box never clicked
// has no clicked button; both give false.
bool Accepted(const QMessageBox& box) {
  const QAbstractButton* clicked = box.clickedButton();
  return clicked != nullptr && clicked->objectName() == QStringLiteral("accept");
}

bool AskDisclaimer(QWidget* parent) {
  const std::unique_ptr<QMessageBox> box = MakeDisclaimer(parent);
  // exec blocks until the box is closed.
  box->exec();
  return Accepted(*box);
}

}  // namespace bench::window
