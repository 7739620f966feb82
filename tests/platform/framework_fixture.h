// Dialogs on the headless window backend: a fresh resource table and a scripted user per test.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/framework/framework.h"
#include "platform/framework/test/headless_backend.h"

namespace framework_test {

using framework::ControlKind;
using framework::ControlTemplate;
using framework::DialogTemplate;
using framework::test::EventKind;
using framework::test::UserAction;

constexpr UINT kDialogId = 200;

// A dialog template of `id` with `controls`; the frame's details do not matter here.
inline DialogTemplate MakeTemplate(UINT id, std::vector<ControlTemplate> controls,
                                   DWORD exStyle = 0) {
  DialogTemplate dialog;
  dialog.id = id;
  dialog.caption = L"Test";
  dialog.style = WS_POPUP | WS_CAPTION;
  dialog.exStyle = exStyle;
  dialog.cx = 139;
  dialog.cy = 100;
  dialog.controls = std::move(controls);
  return dialog;
}

inline ControlTemplate Button(int id) {
  return {id, ControlKind::PushButton, L"Button", 0, 0, 50, 14, WS_CHILD | WS_VISIBLE, 0};
}
inline ControlTemplate Edit(int id, const wchar_t* text = L"") {
  return {id, ControlKind::Edit, text, 0, 0, 50, 10, WS_CHILD | WS_VISIBLE | ES_READONLY, 0};
}
inline ControlTemplate Progress(int id) {
  return {id, ControlKind::ProgressBar, L"", 0, 0, 100, 8, WS_CHILD | WS_VISIBLE, 0};
}

class FrameworkTest : public ::testing::Test {
 protected:
  FrameworkTest() { framework::ClearResources(); }
  ~FrameworkTest() override { framework::ClearResources(); }

  framework::test::ScopedHeadlessBackend window;
};

}  // namespace framework_test
