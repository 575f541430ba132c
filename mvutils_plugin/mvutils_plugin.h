// The VPN utilities plug-in: the channel "mvutils" and GDI+'s life.
#ifndef MVUTILS_PLUGIN_MVUTILS_PLUGIN_H_
#define MVUTILS_PLUGIN_MVUTILS_PLUGIN_H_

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result.h>
#include <flutter/plugin_registrar_windows.h>

#include <memory>

namespace mvutils {

class MvUtilsPlugin : public flutter::Plugin {
 public:
  static void RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar);

  // Starts GDI+ for the process; the destructor shuts it down.
  MvUtilsPlugin();
  ~MvUtilsPlugin() override;

  MvUtilsPlugin(const MvUtilsPlugin&) = delete;
  MvUtilsPlugin& operator=(const MvUtilsPlugin&) = delete;

  // Answers the call exactly once, then destroys the result.
  void OnMethodCall(const flutter::MethodCall<flutter::EncodableValue>& method_call,
                    std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result);
};

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_MVUTILS_PLUGIN_H_
