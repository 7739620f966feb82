/*
 * Keeps the position of the program's progress bar and passes every change on to an attached
 * ProgressView. With a window, set and get go through SendMessageW, and the window's messages come
 * back through OnAttachedMessage, which stores the position and tells the view. Without a window,
 * the position is kept here and the view is told directly.
 */
#include "platform/framework/progress_ctrl.h"

#include "platform/framework/window_services.h"

// Constructed right after the application object (see theApp), so destroyed right before it.
CProgressCtrl g_ctlProgress __attribute__((init_priority(1002)));

int CProgressCtrl::SetPos(int nPos) {
  // Attached, the control handles it and mirrors it back through OnAttachedMessage.
  if (m_hWnd != nullptr) {
    return static_cast<int>(::SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(nPos), 0));
  }
  const int previous = m_nPos;
  m_nPos = nPos;
  if (m_pView != nullptr) m_pView->OnSetPos(nPos);
  return previous;
}

int CProgressCtrl::GetPos() const {
  if (m_hWnd != nullptr) return static_cast<int>(::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0));
  return m_nPos;
}

void CProgressCtrl::SetRange(short nLower, short nUpper) {
  if (m_hWnd != nullptr) {
    ::SendMessageW(m_hWnd, PBM_SETRANGE, 0,
                   MAKELPARAM(static_cast<WORD>(nLower), static_cast<WORD>(nUpper)));
    return;
  }
  if (m_pView != nullptr) m_pView->OnSetRange(nLower, nUpper);
}

void CProgressCtrl::OnAttachedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PBM_SETPOS) {
    m_nPos = static_cast<int>(static_cast<LPARAM>(wParam));
    if (m_pView != nullptr) m_pView->OnSetPos(m_nPos);
  } else if (message == PBM_SETRANGE) {
    // PBM_SETRANGE carries the lower bound in the low word and the upper bound in the high word,
    // so 0 and 100 arrive as 0x00640000.
    const auto bounds = static_cast<std::uintptr_t>(lParam);
    if (m_pView != nullptr) m_pView->OnSetRange(LOWORD(bounds), HIWORD(bounds));
  }
}
