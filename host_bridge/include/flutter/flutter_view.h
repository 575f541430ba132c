// The engine's view: the child window that shows the interface.
#ifndef HOST_BRIDGE_FLUTTER_FLUTTER_VIEW_H_
#define HOST_BRIDGE_FLUTTER_FLUTTER_VIEW_H_

#include <flutter_windows.h>

namespace flutter {

class FlutterView {
 public:
  explicit FlutterView(FlutterDesktopViewRef view) : view_(view) {}
  FlutterView(const FlutterView&) = delete;
  FlutterView& operator=(const FlutterView&) = delete;

  HWND GetNativeWindow() { return FlutterDesktopViewGetHWND(view_); }

 private:
  FlutterDesktopViewRef view_;
};

}  // namespace flutter

#endif  // HOST_BRIDGE_FLUTTER_FLUTTER_VIEW_H_
