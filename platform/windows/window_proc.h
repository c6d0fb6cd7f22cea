#pragma once
// The window procedure of a window class whose every window belongs to one
// object: the object comes as CreateWindowExW's last argument, is kept in the
// window's user data, and its member handles the messages from then on.
// Messages before it arrives, or after the object let go of the window
// (user data cleared), get the default handling.
#include <windows.h>

namespace tw::win {

template <class Owner, LRESULT (Owner::*Handle)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK ownedWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  if (auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
    return (owner->*Handle)(hwnd, msg, wp, lp);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace tw::win
