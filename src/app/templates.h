// The program's resources as data: the main dialog and the disclaimer as their templates say,
// the icon and the notice; registered with the dialog framework before any dialog runs.
#pragma once

#include "platform/framework/dialog_template.h"

namespace app {

framework::DialogTemplate LoaderDialogTemplate();
framework::DialogTemplate WarnDialogTemplate();
// Registers both templates, the icon and the notice bitmap.
void RegisterResources();

}  // namespace app
