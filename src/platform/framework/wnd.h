// CWnd: a window object. It may stand for a dialog or one of a dialog's controls (its m_hWnd
// then names that window), or never be given a window at all (the modem link).
//
// Threads: every operation below that touches a window is carried to the user-interface thread
// when it is called from the handler thread, and has completed there when it returns; called
// from any other thread it runs at once on that thread.
#pragma once

#include "platform/framework/cmd_target.h"
#include "platform/framework/cstring.h"
#include "platform/win_types.h"

class CDataExchange;

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;

  HWND m_hWnd = nullptr;

  // The child control `nID` of this dialog, valid while the dialog shows; null when this
  // window has no such control (or no window).
  CWnd* GetDlgItem(int nID) const;

  // Returns nonzero when the window was disabled before the call.
  BOOL EnableWindow(BOOL bEnable = TRUE);
  void SetWindowTextW(LPCWSTR lpszString);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Starts (or restarts) timer nIDEvent of this window: WM_TIMER every nElapse ms until killed.
  // Returns nIDEvent, or 0 when the window does not exist. The callback must be null.
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);

  // WM_SETICON; returns the icon set before.
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  void CenterWindow(CWnd* pAlternateOwner = nullptr);

  // Runs DoDataExchange: from the controls into the members (TRUE) or from the members into the
  // controls (FALSE, a refresh). FALSE when the window does not exist or a control is missing.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  // Attaches this object to an existing window (a dialog's control); FALSE when it already has
  // a window or hWnd is no live window. UnsubclassWindow detaches it and returns the handle.
  BOOL SubclassWindow(HWND hWnd);
  HWND UnsubclassWindow();

  // Base handlers, for derived handlers to hand on to.
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();

  // A message that the window this object is attached to has just handled, on the
  // user-interface thread (the progress control mirrors its position from it).
  virtual void OnAttachedMessage(UINT message, WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};
