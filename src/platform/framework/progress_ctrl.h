// The progress bar control. Every position set on it reaches the view attached to it, in order.
#pragma once

#include "platform/framework/wnd.h"

// What shows the progress bar: a window's control, a terminal line, or a test's record.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void OnSetRange(int lower, int upper) = 0;
  virtual void OnSetPos(int position) = 0;
};

class CProgressCtrl : public CWnd {
 public:
  // Sets the position; returns the previous one.
  int SetPos(int nPos);
  int GetPos() const { return m_nPos; }
  void SetRange(short nLower, short nUpper);

  // Attaches the view that shows the bar (null detaches it).
  void AttachView(ProgressView* view) { m_pView = view; }
  ProgressView* View() const { return m_pView; }

 private:
  int m_nPos = 0;
  ProgressView* m_pView = nullptr;
};

// The one progress bar of the program.
extern CProgressCtrl g_ctlProgress;
