// View controllers, views and the Windows additions to the registrar: the
// view's window, frames, top-level window-procedure delegates, DPI.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "stand_in_state.h"

using flutter_stand_in::CallPlugin;
using flutter_stand_in::LiveEngine;
using flutter_stand_in::LiveRegistrar;
using flutter_stand_in::Misuse;

namespace {

constexpr wchar_t kViewWindowClass[] = L"FLUTTERVIEW";
// Posted to the view's window: draw a frame.
constexpr UINT kDrawFrameMessage = WM_APP + 0x46;

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

LRESULT CALLBACK ViewWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == kDrawFrameMessage) {
    auto* view = reinterpret_cast<FlutterDesktopView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (view != nullptr && view->engine != nullptr) flutter_stand_in::DrawFrame(view->engine);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool RegisterViewWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = ViewWindowProc;
    window_class.hInstance = ThisModule();
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kViewWindowClass;
    return RegisterClassExW(&window_class) != 0;
  }();
  return registered;
}

bool LiveController(FlutterDesktopViewControllerRef controller, const char* function) {
  if (controller == nullptr) {
    Misuse("%s with a null view controller", function);
    return false;
  }
  if (controller->destroyed) {
    Misuse("%s with a view controller that was destroyed", function);
    return false;
  }
  return true;
}

bool RunDelegates(FlutterDesktopEngine* engine, HWND hwnd, UINT message, WPARAM wparam,
                  LPARAM lparam, LRESULT* result) {
  // Flutter's engine walks its own list, so a delegate that registers or
  // unregisters one meanwhile is recorded (see below). The walk here is
  // over a copy, to record that instead of reading a changed list.
  const std::vector<flutter_stand_in::WindowProcDelegate> delegates = engine->delegates;
  ++engine->delegate_walks;
  bool handled = false;
  for (const auto& delegate : delegates) {
    LRESULT delegate_result = 0;
    CallPlugin("a top-level window-procedure delegate", [&] {
      handled =
          delegate.callback(hwnd, message, wparam, lparam, delegate.user_data, &delegate_result);
    });
    if (handled) {
      if (result != nullptr) *result = delegate_result;
      break;
    }
  }
  --engine->delegate_walks;
  return handled;
}

void RemoveDelegate(FlutterDesktopEngine* engine, FlutterDesktopWindowProcCallback callback) {
  auto& delegates = engine->delegates;
  delegates.erase(std::remove_if(delegates.begin(), delegates.end(),
                                 [&](const auto& entry) { return entry.callback == callback; }),
                  delegates.end());
}

// Flutter's engine changes the list it is walking: undefined there.
void RecordChangeDuringWalk(const FlutterDesktopEngine* engine, const char* function) {
  if (engine->delegate_walks > 0) Misuse("%s while the top-level delegates run", function);
}

}  // namespace

namespace flutter_stand_in {

void DrawFrame(FlutterDesktopEngine* engine) {
  if (engine->destroyed) return;
  std::vector<FrameCallback> due;
  due.swap(engine->frame_callbacks);
  for (const FrameCallback& frame : due) {
    CallPlugin("a next-frame callback", [&] { frame.callback(frame.user_data); });
  }
}

void ScheduleFrame(FlutterDesktopEngine* engine) {
  if (engine->view != nullptr && engine->view->owns_window) {
    PostMessageW(engine->view->hwnd, kDrawFrameMessage, 0, 0);
  }
}

HWND CreateViewWindow(FlutterDesktopView* view, int width, int height) {
  if (!RegisterViewWindowClass()) return nullptr;
  // A child of the message-only parent until the runner puts it into its
  // own window.
  return CreateWindowExW(0, kViewWindowClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                         HWND_MESSAGE, nullptr, ThisModule(), view);
}

void DestroyViewWindow(FlutterDesktopView* view) {
  if (view->owns_window && view->hwnd != nullptr) {
    SetWindowLongPtrW(view->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(view->hwnd);
  }
  view->hwnd = nullptr;
  view->engine = nullptr;
}

}  // namespace flutter_stand_in

// ---- View controller ----

FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(int width, int height,
                                                                   FlutterDesktopEngineRef engine) {
  if (!LiveEngine(engine, "FlutterDesktopViewControllerCreate")) return nullptr;
  if (engine->controller != nullptr || engine->view != nullptr) {
    Misuse("FlutterDesktopViewControllerCreate for an engine that already has a view");
    return nullptr;
  }
  // The controller owns the engine from here on, also when this fails.
  bool created =
      width >= 0 && height >= 0 && (engine->running || FlutterDesktopEngineRun(engine, nullptr));
  auto* controller = new FlutterDesktopViewController();
  controller->engine = engine;
  if (created) {
    controller->view = std::make_unique<FlutterDesktopView>();
    controller->view->engine = engine;
    controller->view->id = flutter_stand_in::kImplicitViewId;
    controller->view->owns_window = true;
    controller->view->hwnd =
        flutter_stand_in::CreateViewWindow(controller->view.get(), width, height);
    created = controller->view->hwnd != nullptr;
  }
  if (!created) {
    flutter_stand_in::ShutDownEngine(engine);
    controller->destroyed = true;
    return nullptr;
  }
  engine->controller = controller;
  engine->view = controller->view.get();
  // The first frame.
  flutter_stand_in::ScheduleFrame(engine);
  return controller;
}

void FlutterDesktopViewControllerDestroy(FlutterDesktopViewControllerRef controller) {
  if (!LiveController(controller, "FlutterDesktopViewControllerDestroy")) return;
  FlutterDesktopEngine* engine = controller->engine;
  // The view outlives the registrars: plug-ins may still ask for its window
  // while they are destroyed.
  engine->controller = nullptr;
  flutter_stand_in::ShutDownEngine(engine);
  engine->view = nullptr;
  flutter_stand_in::DestroyViewWindow(controller->view.get());
  controller->destroyed = true;
}

FlutterDesktopViewId FlutterDesktopViewControllerGetViewId(
    FlutterDesktopViewControllerRef view_controller) {
  if (!LiveController(view_controller, "FlutterDesktopViewControllerGetViewId")) return -1;
  return view_controller->view->id;
}

FlutterDesktopEngineRef FlutterDesktopViewControllerGetEngine(
    FlutterDesktopViewControllerRef controller) {
  if (!LiveController(controller, "FlutterDesktopViewControllerGetEngine")) return nullptr;
  return controller->engine;
}

FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller) {
  if (!LiveController(controller, "FlutterDesktopViewControllerGetView")) return nullptr;
  return controller->view.get();
}

void FlutterDesktopViewControllerForceRedraw(FlutterDesktopViewControllerRef controller) {
  if (!LiveController(controller, "FlutterDesktopViewControllerForceRedraw")) return;
  flutter_stand_in::ScheduleFrame(controller->engine);
}

bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND hwnd, UINT message, WPARAM wparam,
    LPARAM lparam, LRESULT* result) {
  if (!LiveController(controller, "FlutterDesktopViewControllerHandleTopLevelWindowProc")) {
    return false;
  }
  return RunDelegates(controller->engine, hwnd, message, wparam, lparam, result);
}

bool FlutterStandInHandleTopLevelWindowProc(FlutterDesktopEngineRef engine, HWND hwnd, UINT message,
                                            WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (!LiveEngine(engine, "FlutterStandInHandleTopLevelWindowProc")) return false;
  return RunDelegates(engine, hwnd, message, wparam, lparam, result);
}

// ---- View ----

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) {
  if (view == nullptr || view->hwnd == nullptr) {
    Misuse("FlutterDesktopViewGetHWND with a null or destroyed view");
    return nullptr;
  }
  return view->hwnd;
}

IDXGIAdapter* FlutterDesktopViewGetGraphicsAdapter(FlutterDesktopViewRef view) {
  if (view == nullptr || view->hwnd == nullptr) {
    Misuse("FlutterDesktopViewGetGraphicsAdapter with a null or destroyed view");
  }
  // Nothing renders here: the documented answer for an error.
  return nullptr;
}

// ---- Registrar: views and delegates ----

FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetView(
    FlutterDesktopPluginRegistrarRef registrar) {
  if (!LiveRegistrar(registrar, "FlutterDesktopPluginRegistrarGetView")) return nullptr;
  return registrar->engine->view;
}

FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetViewById(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopViewId view_id) {
  if (!LiveRegistrar(registrar, "FlutterDesktopPluginRegistrarGetViewById")) return nullptr;
  FlutterDesktopView* view = registrar->engine->view;
  return view != nullptr && view->id == view_id ? view : nullptr;
}

void FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopWindowProcCallback delegate,
    void* user_data) {
  constexpr char kFunction[] = "FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate";
  if (!LiveRegistrar(registrar, kFunction)) return;
  if (delegate == nullptr) {
    Misuse("%s without a callback", kFunction);
    return;
  }
  RecordChangeDuringWalk(registrar->engine, kFunction);
  // As Flutter's engine: a callback registered again moves to the end with
  // its new user data.
  RemoveDelegate(registrar->engine, delegate);
  registrar->engine->delegates.push_back({delegate, user_data});
}

void FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopWindowProcCallback delegate) {
  constexpr char kFunction[] = "FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate";
  if (!LiveRegistrar(registrar, kFunction)) return;
  RecordChangeDuringWalk(registrar->engine, kFunction);
  RemoveDelegate(registrar->engine, delegate);
}

// ---- Freestanding utilities ----

UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor) {
  using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto get_dpi_for_monitor = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore == nullptr ? nullptr
                             : reinterpret_cast<GetDpiForMonitorFunction>(
                                   GetProcAddress(shcore, "GetDpiForMonitor"));
  }();
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (monitor != nullptr && get_dpi_for_monitor != nullptr &&
      SUCCEEDED(get_dpi_for_monitor(monitor, kEffectiveDpi, &dpi_x, &dpi_y)) && dpi_x != 0) {
    return dpi_x;
  }
  return USER_DEFAULT_SCREEN_DPI;
}

UINT FlutterDesktopGetDpiForHWND(HWND hwnd) {
  if (hwnd == nullptr) {
    return FlutterDesktopGetDpiForMonitor(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
  }
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFunction>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"));
  if (get_dpi_for_window != nullptr) {
    const UINT dpi = get_dpi_for_window(hwnd);
    if (dpi != 0) return dpi;
  }
  return FlutterDesktopGetDpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
}

void FlutterDesktopResyncOutputStreams() {
  FILE* stream = nullptr;
  if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) {
    std::fprintf(stderr, "flutter_windows stand-in: cannot reopen stdout\n");
  }
  if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0) {
    std::fprintf(stderr, "flutter_windows stand-in: cannot reopen stderr\n");
  }
  std::ios::sync_with_stdio();
}
