// The program's resources: the application registers its dialog templates, icons and bitmaps
// here at start-up, before any dialog runs; the framework and the window backends look them up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/dialog_template.h"
#include "platform/win_types.h"

namespace framework {

// Pixels row by row from the top left, each 0xAARRGGBB (alpha 0: transparent).
struct ImageArgb {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // width * height pixels

  bool Valid() const {
    return width > 0 && height > 0 && argb.size() == static_cast<std::size_t>(width) * height;
  }
};

// An icon group: the 32 x 32 image for the big icon, the 16 x 16 one for the small icon.
struct IconResource {
  ImageArgb large;
  ImageArgb small;
};

// A bitmap of width x height pixels: either its pixels, or (when `argb` is empty) lines of text
// that the window draws in black on white in that area.
struct BitmapResource {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  std::vector<std::wstring> textLines;
};

// Registering an id again replaces the resource; an icon's handle stays the same.
void RegisterDialogTemplate(DialogTemplate dialog);
void RegisterIcon(UINT id, IconResource icon);
void RegisterBitmap(UINT id, BitmapResource bitmap);
// Forgets every resource (tests).
void ClearResources();

// Null when nothing has that id. The pointers stay valid until the id is registered again or
// the resources are cleared.
const DialogTemplate* FindDialogTemplate(UINT id);
const BitmapResource* FindBitmap(UINT id);
// The icon's handle as LoadIconW gives it; null when nothing has that id.
HICON FindIcon(UINT id);
// The icon behind a handle; null for a handle that names no registered icon.
const IconResource* IconFromHandle(HICON icon);

}  // namespace framework
