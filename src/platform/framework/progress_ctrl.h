// The progress bar control. Attached to a dialog's progress bar (DDX_Control), every position
// and range set on it reaches that control, also when sent as PBM_SETPOS / PBM_SETRANGE to its
// m_hWnd; without a window it only keeps its position. Every position also reaches the view
// attached to it, in order (tests record them there).
#pragma once

#include "platform/framework/wnd.h"

// Another observer of the progress bar: a test's record.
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
  int GetPos() const;
  void SetRange(short nLower, short nUpper);

  // Attaches the view that observes the bar (null detaches it).
  void AttachView(ProgressView* view) { m_pView = view; }

  void OnAttachedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nPos = 0;
  ProgressView* m_pView = nullptr;
};

// The one progress bar of the program.
extern CProgressCtrl g_ctlProgress;
