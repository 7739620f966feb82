/*
 * An empty message map: CWarnDlg adds no handlers to CDialog's.
 */
#include "app/warn_dlg.h"

#include "platform/framework/message_map.h"

BEGIN_MESSAGE_MAP(CWarnDlg, CDialog)
END_MESSAGE_MAP()
