/*
 * Builds the program's two dialogs as template data: the main loader dialog and the disclaimer.
 * RegisterResources then hands both templates to the dialog framework, together with the icon pair
 * and the notice bitmap. Controls name their identifiers from update/resource.h, and the
 * disclaimer's picture refers to IDB_NOTICE, which is registered in the same call.
 */
#include "app/templates.h"

#include "app/resources/icon_images.h"
#include "app/resources/notice.h"
#include "platform/framework/resources.h"
#include "update/resource.h"

namespace app {
namespace {

using framework::ControlKind;
using framework::ControlRole;
using framework::ControlTemplate;

// Every control is a visible child; the styles below add to this.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Step marks are bordered, read-only, centred edit boxes that the tab key still reaches.
constexpr DWORD kStepMark = kChild | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_CENTER;
// The From and To version boxes: read-only, left-aligned and borderless, unlike the step marks.
constexpr DWORD kVersionBox = kChild | WS_TABSTOP | ES_READONLY | ES_LEFT;

// Passes width, height and the pixel rows over unchanged into the framework's image type.
framework::ImageArgb ToImage(const resources::Image& image) {
  return framework::ImageArgb{image.width, image.height, image.argb};
}

}  // namespace

// The main dialog: a version group with From and To boxes, the Download button, status and
// progress, and seven step marks in a Step group. IDC_STEP7 is listed after IDC_STEP3 although it
// sits rightmost at x 115, so its place in the tab order is not its place on screen.
framework::DialogTemplate LoaderDialogTemplate() {
  framework::DialogTemplate t;
  t.id = IDD_LOADER_DIALOG;
  t.caption = L"VKM-310 Loader";
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
  t.exStyle = WS_EX_CAPTIONOKBTN | WS_EX_APPWINDOW;
  // All positions and sizes are in the template's own units, with the origin at the top left.
  t.x = 0, t.y = 0, t.cx = 139, t.cy = 162;
  t.fontFace = L"System";
  t.pointSize = 8;
  // Template order, which is also the tab order.
  t.controls = {
      {IDC_PROGRESS, ControlKind::ProgressBar, L"Progress1", 7, 84, 124, 8,
       kChild | WS_BORDER | PBS_SMOOTH},
      {IDC_DOWNLOAD, ControlKind::PushButton, L"Download", 75, 11, 55, 31,
       kChild | WS_TABSTOP | BS_PUSHBUTTON},
      {IDC_FOOTER, ControlKind::StaticText, L"for CDMA2000 LinkCase( Ver1.0 )", 7, 144, 125, 8,
       kChild | WS_GROUP | SS_RIGHT},
      {IDC_PROGRESS_LABEL, ControlKind::StaticText, L"Progress", 8, 75, 37, 8,
       kChild | WS_GROUP | SS_LEFT},
      {IDC_STATUS_LABEL, ControlKind::StaticText, L"Status", 8, 47, 35, 8,
       kChild | WS_GROUP | SS_LEFT},
      {IDC_STEP1, ControlKind::Edit, L"", 13, 108, 9, 10, kStepMark, 0, ControlRole::kStepMark},
      {IDC_STEP2, ControlKind::Edit, L"", 30, 108, 9, 10, kStepMark, 0, ControlRole::kStepMark},
      {IDC_STEP3, ControlKind::Edit, L"", 47, 108, 9, 10, kStepMark, 0, ControlRole::kStepMark},
      {IDC_STEP7, ControlKind::Edit, L"", 115, 108, 9, 10, kStepMark, 0, ControlRole::kStepMark},
      {IDC_STEP4, ControlKind::Edit, L"", 64, 108, 9, 10, kStepMark, 0, ControlRole::kStepMark},
      {IDC_STEP5, ControlKind::Edit, L"", 81, 108, 9, 10, kStepMark, 0, ControlRole::kStepMark},
      {IDC_STEP6, ControlKind::Edit, L"", 98, 108, 9, 10, kStepMark, 0, ControlRole::kStepMark},
      {IDC_STATIC, ControlKind::GroupBox, L"Step", 7, 98, 125, 25, kChild | BS_GROUPBOX},
      {IDC_STATUS, ControlKind::Edit, L"", 8, 56, 123, 12,
       kChild | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_LEFT, 0, ControlRole::kStatus},
      {IDC_FROM, ControlKind::Edit, L"", 13, 18, 51, 10, kVersionBox},
      {IDC_TO, ControlKind::Edit, L"", 13, 27, 51, 10, kVersionBox},
      {IDC_STATIC, ControlKind::GroupBox, L"F/W Ver.", 7, 7, 63, 35, kChild | BS_GROUPBOX},
  };
  return t;
}

// The disclaimer: Accept is IDOK and Cancel is the default push button, so Enter cancels. Its
// notice is the IDB_NOTICE picture inside the License group.
framework::DialogTemplate WarnDialogTemplate() {
  framework::DialogTemplate t;
  t.id = IDD_WARN;
  t.caption = L"Warn !!";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.x = 0, t.y = 0, t.cx = 139, t.cy = 134;
  t.fontFace = L"System";
  t.pointSize = 10;
  t.controls = {
      {IDOK, ControlKind::PushButton, L"Accept", 13, 98, 50, 14,
       kChild | WS_TABSTOP | BS_PUSHBUTTON},
      {IDCANCEL, ControlKind::DefPushButton, L"Cancel", 73, 98, 50, 14,
       kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {IDC_STATIC, ControlKind::Picture, L"", 9, 25, 119, 27, kChild | SS_BITMAP, IDB_NOTICE},
      {IDC_STATIC, ControlKind::GroupBox, L"License", 5, 12, 126, 48, kChild | BS_GROUPBOX},
  };
  return t;
}

// Must run before any dialog is created, since the templates and the bitmap are looked up by
// identifier.
void RegisterResources() {
  framework::RegisterDialogTemplate(LoaderDialogTemplate());
  framework::RegisterDialogTemplate(WarnDialogTemplate());
  // The 32 x 32 and 16 x 16 images go under the one IDR_MAINFRAME identifier.
  framework::RegisterIcon(IDR_MAINFRAME,
                          {ToImage(resources::LargeIcon()), ToImage(resources::SmallIcon())});
  // The notice bitmap is given as its area and text lines rather than as pixels.
  framework::BitmapResource notice;
  notice.width = resources::kNoticeWidth;
  notice.height = resources::kNoticeHeight;
  // kNoticeLineCount is used because the header declares the array without a bound, so std::size
  // cannot count it here.
  for (int i = 0; i < resources::kNoticeLineCount; ++i)
    notice.textLines.emplace_back(resources::kNoticeLines[i]);
  framework::RegisterBitmap(IDB_NOTICE, std::move(notice));
}

}  // namespace app
