// A dialog template as data: the frame and its controls in template order, geometry in dialog
// units (dialog_units.h), styles as the window style bits of win_types.h.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace framework {

enum class ControlKind {
  PushButton,
  DefPushButton,  // the default push button (Enter presses it)
  StaticText,     // SS_LEFT or SS_RIGHT
  Edit,           // ES_LEFT or ES_CENTER, ES_READONLY, WS_BORDER for a frame
  GroupBox,
  ProgressBar,  // range 0 to 100 until set, no text shown
  Picture,      // shows bitmap `imageId` at the bitmap's own pixel size
};

// What a control is for beyond its kind, where a front-end draws the dialog in its own way (the
// terminal's panel, a program's events): the status line, a step mark.
enum class ControlRole {
  kNone,
  kStatus,    // the line that tells what the dialog is doing
  kStepMark,  // one of a row of marks, each for a step done ("V")
};

struct ControlTemplate {
  int id = IDC_STATIC;
  ControlKind kind = ControlKind::StaticText;
  std::wstring text;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = WS_CHILD | WS_VISIBLE;  // WS_DISABLED starts it disabled
  UINT imageId = 0;                     // Picture: the bitmap's resource id
  ControlRole role = ControlRole::kNone;
};

struct DialogTemplate {
  UINT id = 0;
  std::wstring caption;
  DWORD style = 0;
  DWORD exStyle = 0;  // WS_EX_CAPTIONOKBTN: the title-bar close button sends IDOK
  int x = 0, y = 0, cx = 0, cy = 0;
  std::wstring fontFace = L"System";  // "System": the default user-interface font
  int pointSize = 8;
  std::vector<ControlTemplate> controls;

  // The control of that id, or null (IDC_STATIC never matches).
  const ControlTemplate* Control(int controlId) const;
};

// The command the title-bar close button sends: IDOK for a caption OK button, else IDCANCEL.
int CloseCommand(const DialogTemplate& dialog);

}  // namespace framework
