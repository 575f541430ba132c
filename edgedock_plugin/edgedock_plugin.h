// The edge-docking plug-in: the channel "edgedock", whose two methods switch
// snapping of the host's top-level window on and off by registering and
// removing a window-procedure delegate.
#ifndef EDGEDOCK_PLUGIN_EDGEDOCK_PLUGIN_H_
#define EDGEDOCK_PLUGIN_EDGEDOCK_PLUGIN_H_

#include <windows.h>

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result.h>
#include <flutter/plugin_registrar_windows.h>
#include <method_entries/window_proc_delegate.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace edgedock {

class EdgedockPlugin : public flutter::Plugin {
 public:
  // Opens the channel and hands a new plug-in object to the registrar.
  static void RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar);

  explicit EdgedockPlugin(flutter::PluginRegistrarWindows* registrar);
  // Removes the delegate if snapping is still on.
  ~EdgedockPlugin() override;

  EdgedockPlugin(const EdgedockPlugin&) = delete;
  EdgedockPlugin& operator=(const EdgedockPlugin&) = delete;

  // Answers the call exactly once, before returning, and lets nothing it
  // throws escape.
  void OnMethodCall(const flutter::MethodCall<flutter::EncodableValue>& method_call,
                    std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result);

  // Each switches snapping on or off, and does nothing when snapping is
  // already in the state asked for.
  void StartSnapping();
  void StopSnapping();

 private:
  // Hands the message to the snap engine, as the delegate's body. It reads no
  // field of any plug-in object; the snap state is the process's.
  static std::optional<LRESULT> OnWindowMessage(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam);

  flutter::PluginRegistrarWindows* registrar_;  // not owned: it owns us
  // Holds the delegate's id while snapping_enabled_ is true, else
  // kNoDelegateId.
  int32_t window_proc_id_ = method_entries::kNoDelegateId;
  bool snapping_enabled_ = false;
};

}  // namespace edgedock

#endif  // EDGEDOCK_PLUGIN_EDGEDOCK_PLUGIN_H_
