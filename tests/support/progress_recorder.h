// Records every position set on the global progress bar while attached.
#pragma once

#include <vector>

#include "platform/framework/progress_ctrl.h"

class ProgressRecorder : public ProgressView {
 public:
  ProgressRecorder() {
    g_ctlProgress.SetPos(0);
    g_ctlProgress.AttachView(this);
  }
  ~ProgressRecorder() override { g_ctlProgress.AttachView(nullptr); }
  void OnSetRange(int, int) override {}
  void OnSetPos(int position) override { positions.push_back(position); }

  std::vector<int> positions;
};
