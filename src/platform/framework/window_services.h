// The window services the loader calls by name: SendMessageW and LoadIconW.
#pragma once

#include "platform/win_types.h"

// Sends a message to a dialog or control and returns its result; 0 for a window that does not
// exist or a message it does not handle. Understood: WM_SETICON (dialogs), WM_SETTEXT,
// PBM_SETRANGE, PBM_SETPOS and PBM_GETPOS (progress bars). From the handler thread it is carried
// to the user-interface thread and done there before it returns.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// An icon registered with the resources (MAKEINTRESOURCE(id)); null when none has that id.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
