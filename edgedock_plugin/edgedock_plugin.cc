#include "edgedock_plugin.h"

#include <flutter/method_channel.h>
#include <flutter/standard_method_codec.h>

#include <exception>
#include <string_view>

#include "window_snapping.h"

namespace edgedock {

namespace {

struct MethodEntry {
  std::string_view name;
  void (EdgedockPlugin::*action)();
};

// Names compare as whole, case-sensitive strings; arguments are never read.
// Every entry answers true.
constexpr MethodEntry kMethods[] = {
    {"enableSnapping", &EdgedockPlugin::StartSnapping},
    {"disableSnapping", &EdgedockPlugin::StopSnapping},
};

}  // namespace

// static
void EdgedockPlugin::RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar) {
  auto channel = std::make_unique<flutter::MethodChannel<flutter::EncodableValue>>(
      registrar->messenger(), "edgedock", &flutter::StandardMethodCodec::GetInstance());

  auto plugin = std::make_unique<EdgedockPlugin>(registrar);
  EdgedockPlugin* plugin_pointer = plugin.get();
  // The registrar's messenger unbinds this handler before the plug-in goes.
  channel->SetMethodCallHandler([plugin_pointer](const auto& call, auto result) {
    plugin_pointer->OnMethodCall(call, std::move(result));
  });

  registrar->AddPlugin(std::move(plugin));
  // The channel object goes here; its handler stays with the messenger.
}

EdgedockPlugin::EdgedockPlugin(flutter::PluginRegistrarWindows* registrar)
    : registrar_(registrar) {}

EdgedockPlugin::~EdgedockPlugin() { StopSnapping(); }

void EdgedockPlugin::OnMethodCall(
    const flutter::MethodCall<flutter::EncodableValue>& method_call,
    std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result) {
  for (const MethodEntry& entry : kMethods) {
    if (method_call.method_name() != entry.name) continue;
    try {
      (this->*entry.action)();
    } catch (const std::exception&) {
      // Only running out of memory while registering the delegate gets
      // here; the state is unchanged and the interface must not hear true.
      result->Error("snapping_failed", "Cannot switch snapping");
      return;
    }
    result->Success(flutter::EncodableValue(true));
    return;
  }
  result->NotImplemented();
}

void EdgedockPlugin::StartSnapping() {
  if (snapping_enabled_) return;
  window_proc_id_ = registrar_->RegisterTopLevelWindowProcDelegate(&OnWindowMessage);
  snapping_enabled_ = true;
}

void EdgedockPlugin::StopSnapping() {
  if (!snapping_enabled_) return;
  registrar_->UnregisterTopLevelWindowProcDelegate(window_proc_id_);
  snapping_enabled_ = false;
}

// static
std::optional<LRESULT> EdgedockPlugin::OnWindowMessage(HWND window, UINT message, WPARAM wparam,
                                                       LPARAM lparam) {
  return HandleSnapMessage(window, message, wparam, lparam);
}

}  // namespace edgedock
