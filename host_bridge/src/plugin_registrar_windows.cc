#include "flutter/plugin_registrar_windows.h"

#include <utility>

namespace flutter {

PluginRegistrarWindows::PluginRegistrarWindows(FlutterDesktopPluginRegistrarRef core_registrar)
    : PluginRegistrar(core_registrar) {
  FlutterDesktopViewRef view = FlutterDesktopPluginRegistrarGetView(core_registrar);
  if (view != nullptr) view_ = std::make_unique<FlutterView>(view);
}

PluginRegistrarWindows::~PluginRegistrarWindows() {
  // The plug-ins go first, while the delegates and the view they may still
  // use are there. A delegate left registered stays bound in the embedding.
  ClearPlugins();
  view_.reset();
}

std::shared_ptr<FlutterView> PluginRegistrarWindows::GetViewById(FlutterViewId view_id) const {
  FlutterDesktopViewRef view = FlutterDesktopPluginRegistrarGetViewById(registrar(), view_id);
  if (view == nullptr) return nullptr;
  return std::make_shared<FlutterView>(view);
}

int PluginRegistrarWindows::RegisterTopLevelWindowProcDelegate(WindowProcDelegate delegate) {
  if (delegates_.empty()) {
    FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(registrar(),
                                                                    OnTopLevelWindowProc, this);
  }
  const int id = next_delegate_id_++;
  delegates_.emplace(id, std::move(delegate));
  return id;
}

void PluginRegistrarWindows::UnregisterTopLevelWindowProcDelegate(int proc_id) {
  delegates_.erase(proc_id);
  if (delegates_.empty()) {
    FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(registrar(),
                                                                      OnTopLevelWindowProc);
  }
}

// static
bool PluginRegistrarWindows::OnTopLevelWindowProc(HWND hwnd, UINT message, WPARAM wparam,
                                                  LPARAM lparam, void* user_data, LRESULT* result) {
  const auto* self = static_cast<const PluginRegistrarWindows*>(user_data);
  const std::optional<LRESULT> handled = self->CallDelegates(hwnd, message, wparam, lparam);
  if (handled) *result = *handled;
  return handled.has_value();
}

std::optional<LRESULT> PluginRegistrarWindows::CallDelegates(HWND hwnd, UINT message, WPARAM wparam,
                                                             LPARAM lparam) const {
  // A delegate must not register or unregister delegates while it runs.
  for (const auto& [id, delegate] : delegates_) {
    std::optional<LRESULT> result = delegate(hwnd, message, wparam, lparam);
    if (result) return result;
  }
  return std::nullopt;
}

}  // namespace flutter
