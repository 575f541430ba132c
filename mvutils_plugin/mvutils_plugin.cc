#include "mvutils_plugin.h"

#include <windows.h>

#include <flutter/method_channel.h>
#include <flutter/standard_method_codec.h>
#include <method_entries/guarded_call.h>
#include <win_constants/gdiplus.h>

#include "method_table.h"

namespace mvutils {

namespace {

// Holds GDI+'s one token for the whole process, whatever the number of
// plug-in objects.
ULONG_PTR gdiplus_token = 0;

}  // namespace

// static
void MvUtilsPlugin::RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar) {
  auto channel = std::make_unique<flutter::MethodChannel<flutter::EncodableValue>>(
      registrar->messenger(), "mvutils", &flutter::StandardMethodCodec::GetInstance());

  auto plugin = std::make_unique<MvUtilsPlugin>();
  MvUtilsPlugin* plugin_pointer = plugin.get();
  // Hands the plug-in to the registrar before the handler that points at it
  // is bound: should either step throw, no handler is left with a plug-in
  // that is gone.
  registrar->AddPlugin(std::move(plugin));
  channel->SetMethodCallHandler([plugin_pointer](const auto& call, auto result) {
    plugin_pointer->OnMethodCall(call, std::move(result));
  });
  // Drops the channel object on return: its handler stays bound with the
  // messenger, for as long as the engine runs.
}

MvUtilsPlugin::MvUtilsPlugin() {
  Gdiplus::GdiplusStartupInput input;  // version 1, no callback, no suppression
  Gdiplus::GdiplusStartup(&gdiplus_token, &input, nullptr);
}

MvUtilsPlugin::~MvUtilsPlugin() { Gdiplus::GdiplusShutdown(gdiplus_token); }

void MvUtilsPlugin::OnMethodCall(
    const flutter::MethodCall<flutter::EncodableValue>& method_call,
    std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result) {
  // Runs the handler's one guard, which gives every answer.
  method_entries::AnswerCall(kMethodTable, kGuardFallbacks, *this, method_call, *result);
}

}  // namespace mvutils
