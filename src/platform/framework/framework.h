// The dialog framework in one include, for the application.
#pragma once

#include "platform/framework/cmd_target.h"
#include "platform/framework/cstring.h"
#include "platform/framework/data_exchange.h"
#include "platform/framework/dialog.h"
#include "platform/framework/dialog_template.h"
#include "platform/framework/message_map.h"
#include "platform/framework/progress_ctrl.h"
#include "platform/framework/resources.h"
#include "platform/framework/win_app.h"
#include "platform/framework/window_services.h"
#include "platform/framework/wnd.h"
#include "platform/win_types.h"
