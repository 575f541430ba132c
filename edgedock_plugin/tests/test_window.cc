#include "test_window.h"

namespace edgedock_test {

int DragTo(HWND window, int x, int y) {
  SetCursorPos(x + kGrab.x, y + kGrab.y);
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect.left;
}

int LeftAfterOneDrag(HWND window, int x) {
  SetCursorPos(x + kGrab.x, kFreeY + kGrab.y);
  SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
  const int left = DragTo(window, x);
  SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
  return left;
}

}  // namespace edgedock_test
