#include "include/edgedock_plugin/edgedock_plugin_c_api.h"

#include <flutter/plugin_registrar_windows.h>

#include <exception>

#include "edgedock_plugin.h"

void EdgedockPluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar) {
  // Nothing may be thrown across the export; out of memory here leaves the
  // engine without this plug-in.
  try {
    edgedock::EdgedockPlugin::RegisterWithRegistrar(
        flutter::PluginRegistrarManager::GetInstance()
            ->GetRegistrar<flutter::PluginRegistrarWindows>(registrar));
  } catch (const std::exception&) {
  }
}
