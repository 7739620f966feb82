#include "platform/framework/progress_ctrl.h"

CProgressCtrl g_ctlProgress;

int CProgressCtrl::SetPos(int nPos) {
  const int previous = m_nPos;
  m_nPos = nPos;
  if (m_pView != nullptr) m_pView->OnSetPos(nPos);
  return previous;
}

void CProgressCtrl::SetRange(short nLower, short nUpper) {
  if (m_pView != nullptr) m_pView->OnSetRange(nLower, nUpper);
}
