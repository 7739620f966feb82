/*
 * SendMessageW runs the named record's Handle on the user-interface thread and returns its result;
 * LoadIconW ignores the instance and looks up numbered icons only, so a string name gives null.
 */
#include "platform/framework/window_services.h"

#include "platform/framework/resources.h"
#include "platform/framework/ui_thread.h"
#include "platform/framework/window_record.h"

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  framework::CallOnUiThread([&] {
    if (framework::detail::WindowRecord* record = framework::detail::Lookup(hWnd)) {
      result = record->Handle(Msg, wParam, lParam);
    }
  });
  return result;
}

HICON LoadIconW(HINSTANCE /*hInstance*/, LPCWSTR lpIconName) {
  // The program has one instance; its icons are registered by number.
  if (lpIconName == nullptr || !IS_INTRESOURCE(lpIconName)) return nullptr;
  return framework::FindIcon(LOWORD(reinterpret_cast<std::uintptr_t>(lpIconName)));
}
