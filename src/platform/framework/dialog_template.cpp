/*
 * Looks up a template's control by id, never matching IDC_STATIC, which unnamed controls share as
 * their default id, and picks the close button's command from the frame's extended style.
 */
#include "platform/framework/dialog_template.h"

namespace framework {

const ControlTemplate* DialogTemplate::Control(int controlId) const {
  if (controlId == IDC_STATIC) return nullptr;
  for (const ControlTemplate& control : controls) {
    if (control.id == controlId) return &control;
  }
  return nullptr;
}

int CloseCommand(const DialogTemplate& dialog) {
  return (dialog.exStyle & WS_EX_CAPTIONOKBTN) != 0 ? IDOK : IDCANCEL;
}

}  // namespace framework
