// The Windows registrar: adds the view and top-level window-procedure
// delegates to the portable registrar.
#ifndef HOST_BRIDGE_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
#define HOST_BRIDGE_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_

#include <flutter_windows.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "flutter_view.h"
#include "plugin_registrar.h"

namespace flutter {

// Returns a value when it handled the message: the window procedure then
// returns that value and no later delegate sees the message.
using WindowProcDelegate =
    std::function<std::optional<LRESULT>(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)>;

class PluginRegistrarWindows : public PluginRegistrar {
 public:
  explicit PluginRegistrarWindows(FlutterDesktopPluginRegistrarRef core_registrar);
  ~PluginRegistrarWindows() override;
  PluginRegistrarWindows(const PluginRegistrarWindows&) = delete;
  PluginRegistrarWindows& operator=(const PluginRegistrarWindows&) = delete;

  // The implicit view; null when the engine has none. Deprecated for
  // GetViewById.
  FlutterView* GetView() { return view_.get(); }

  // The engine's view of that id, or null. Dropping the pointer drops only
  // this reference to the view.
  std::shared_ptr<FlutterView> GetViewById(FlutterViewId view_id) const;

  // Delegates run in increasing id order, for every message of the top-level
  // window. Returns the id for UnregisterTopLevelWindowProcDelegate. The
  // embedding is bound with the first delegate and unbound whenever none is
  // left after an unregistering.
  int RegisterTopLevelWindowProcDelegate(WindowProcDelegate delegate);
  void UnregisterTopLevelWindowProcDelegate(int proc_id);

 private:
  static bool OnTopLevelWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                   void* user_data, LRESULT* result);
  std::optional<LRESULT> CallDelegates(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) const;

  std::unique_ptr<FlutterView> view_;
  std::map<int, WindowProcDelegate> delegates_;
  int next_delegate_id_ = 1;
};

}  // namespace flutter

#endif  // HOST_BRIDGE_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
