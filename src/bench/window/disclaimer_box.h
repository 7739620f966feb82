// The disclaimer in the window, once for the whole bench: the loader's notice (the same lines
// the terminal bench prints) with Accept and Cancel. Escape and the close button are Cancel.
#pragma once

#include <QMessageBox>
#include <memory>

namespace bench::window {

// The box, not yet shown (tests click its buttons).
std::unique_ptr<QMessageBox> MakeDisclaimer(QWidget* parent = nullptr);
// The box's answer: true only for Accept.
bool Accepted(const QMessageBox& box);
// Shows it modally; true when accepted.
bool AskDisclaimer(QWidget* parent = nullptr);

}  // namespace bench::window
