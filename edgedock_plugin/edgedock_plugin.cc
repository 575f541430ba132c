#include "edgedock_plugin.h"

#include <flutter/method_channel.h>
#include <flutter/standard_method_codec.h>
#include <method_entries/window_proc_delegate.h>

#include "method_table.h"
#include "window_snapping.h"

namespace edgedock {

// static
void EdgedockPlugin::RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar) {
  auto channel = std::make_unique<flutter::MethodChannel<flutter::EncodableValue>>(
      registrar->messenger(), "edgedock", &flutter::StandardMethodCodec::GetInstance());

  auto plugin = std::make_unique<EdgedockPlugin>(registrar);
  EdgedockPlugin* plugin_pointer = plugin.get();
  // Hands the plug-in to the registrar before a handler points at it: if
  // adding it fails (out of memory), the plug-in is gone and nothing was
  // bound; if binding fails, the plug-in stays with its registrar, unused.
  registrar->AddPlugin(std::move(plugin));
  channel->SetMethodCallHandler([plugin_pointer](const auto& call, auto result) {
    plugin_pointer->OnMethodCall(call, std::move(result));
  });
  // Drops the channel object on return; the handler it bound stays with the
  // registrar's messenger. A registrar that is torn down destroys its
  // plug-ins first and its messenger after, on this thread, so no call
  // reaches the handler in between.
}

EdgedockPlugin::EdgedockPlugin(flutter::PluginRegistrarWindows* registrar)
    : registrar_(registrar) {}

EdgedockPlugin::~EdgedockPlugin() { StopSnapping(); }

void EdgedockPlugin::OnMethodCall(
    const flutter::MethodCall<flutter::EncodableValue>& method_call,
    std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result) {
  // Runs the handler's one guard: only running out of memory throws, while
  // the delegate is registered or the answer encoded.
  method_entries::AnswerCall(kMethodTable, kGuardFallbacks, *this, method_call, *result);
}

void EdgedockPlugin::StartSnapping() {
  if (snapping_enabled_) return;
  window_proc_id_ = method_entries::RegisterWindowProcDelegate(*registrar_, &OnWindowMessage);
  snapping_enabled_ = true;
}

void EdgedockPlugin::StopSnapping() {
  if (!snapping_enabled_) return;
  registrar_->UnregisterTopLevelWindowProcDelegate(window_proc_id_);
  window_proc_id_ = method_entries::kNoDelegateId;
  snapping_enabled_ = false;
}

// static
std::optional<LRESULT> EdgedockPlugin::OnWindowMessage(HWND window, UINT message, WPARAM wparam,
                                                       LPARAM lparam) {
  // Guards the delegate, which Flutter's wrapper calls unguarded. The snap
  // engine allocates nothing, so nothing is thrown today; should anything be,
  // the message goes on to the other delegates and the host.
  try {
    return HandleSnapMessage(window, message, wparam, lparam);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace edgedock
